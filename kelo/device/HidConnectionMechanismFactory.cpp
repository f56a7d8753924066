/*
 * Hands out one shared mechanism per HID location. A cached mechanism is reused while some
 * connection still holds it and its endpoint is open. Otherwise the location is parsed, the vendor
 * id is checked, a new codec is made and an endpoint is opened by path. The new mechanism then
 * replaces any earlier cache entry.
 */
#include "kelo/device/HidConnectionMechanismFactory.h"

#include <QDebug>

#include "kelo/device/HidLocation.h"
#include "kelo/device/UsbIds.h"

namespace kelo {

HidConnectionMechanismFactory::HidConnectionMechanismFactory(CodecFactory codecFactory)
    : codecFactory_(std::move(codecFactory)) {}

std::shared_ptr<ConnectionMechanism> HidConnectionMechanismFactory::create(
    const QString& location) {
    const auto cached = cache_.find(location);
    if (cached != cache_.end()) {
        std::shared_ptr<ConnectionMechanism> mechanism = cached->second.mechanism.lock();
        // The raw endpoint pointer is read only after lock() succeeds, because the endpoint lives
        // exactly as long as its mechanism.
        if (mechanism && cached->second.endpoint->isOpen()) {
            return mechanism;
        }
    }

    HidLocation hid;
    if (!parseHidLocation(location, hid)) {
        return {};
    }
    if (hid.vendorId != MAKER_USB_VENDOR_ID) {
        qDebug() << "Unexpected VID:" << hid.vendorId;
        return {};
    }
    if (!codecFactory_) {
        qCritical() << "The codec factory has not been set!";
        return {};
    }

    auto mechanism = std::make_shared<ConnectionMechanism>();
    mechanism->codec = codecFactory_();
    if (!mechanism->codec) {
        return {};
    }
    auto endpoint = std::make_unique<vesk::zephon::DetectorHidEndpoint>(
        vesk::zephon::ClosedDeviceOutput::DROP, REOPEN_INTERVAL, 0, 0);
    // When the open fails, the new mechanism and codec are dropped, and any stale cache entry is
    // left as it was.
    if (!endpoint->openPath(hid.path)) {
        return {};
    }
    const vesk::zephon::DetectorHidEndpoint* opened = endpoint.get();
    mechanism->endpoint = std::move(endpoint);
    cache_[location] = CacheEntry{mechanism, opened};
    return mechanism;
}

}  // namespace kelo
