// Arbitrary text through every location-string parser: no crash, and what a
// parser accepts holds together (a HID location rebuilds to one that parses
// the same, a tunnel always has a parent).
#include <QString>
#include <QtGlobal>

#include "FuzzInput.h"
#include "kelo/device/HidLocation.h"
#include "kelo/device/McM2mLocation.h"
#include "kelo/device/SerialLocation.h"
#include "kelo/device/TcpClientLocation.h"
#include "kelo/device/TunnelLocation.h"

namespace {
void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (qInstallMessageHandler(dropMessages), true);
    (void)quiet;
    const QString location =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));

    kelo::HidLocation hid;
    if (kelo::parseHidLocation(location, hid)) {
        kelo::HidLocation again;
        fuzzing::require(kelo::parseHidLocation(
            kelo::makeHidLocation(hid.vendorId, hid.productId, hid.path), again));
        fuzzing::require(again.vendorId == hid.vendorId && again.productId == hid.productId &&
                         again.path == hid.path);
    }
    kelo::TunnelLocation tunnel;
    if (kelo::parseTunnelLocation(location, tunnel)) {
        fuzzing::require(!tunnel.parentLocation.isEmpty() && tunnel.facet <= 1);
        fuzzing::require(location.endsWith(tunnel.parentLocation));
    }
    kelo::TcpClientLocation tcp;
    kelo::parseTcpClientLocation(location, tcp);
    kelo::SerialLocation serial;
    kelo::parseSerialLocation(location, serial);
    kelo::McM2mLocation m2m;
    if (kelo::parseMcM2mLocation(location, m2m)) {
        fuzzing::require(!m2m.deviceUuid.isNull());
    }
    return 0;
}
