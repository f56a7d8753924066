#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/FakeHidapi.h"
#include "fixtures/LogCapture.h"
#include "fixtures/SimulatedDetector.h"
#include "fixtures/TestKeys.h"
#include "kelo/core/GlobalRegistry.h"
#include "kelo/device/CodecFactories.h"
#include "kelo/device/ConnectionMechanismFactory.h"
#include "kelo/device/HidConnectionMechanismFactory.h"
#include "kelo/device/HidLocation.h"
#include "kelo/device/TunnelLocation.h"
#include "kelo/device/UsbIds.h"
#include "kelo/device/ZephonCommandExchange.h"
#include "kelo/device/ZephonConnection.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/control/ProductTypeCommand.h"
#include "vesk/zephon/control/SerialNumberCommand.h"

namespace kelo::test {

// Registers the HID mechanism factory with the COBS codec once per test
// executable, as the configuration does at start-up. The registry keeps it.
inline void registerHidMechanismFactory() {
    static const bool registered = [] {
        registerComponent<ConnectionMechanismFactory>(
            new HidConnectionMechanismFactory(mcobs1CodecFactory));
        return true;
    }();
    (void)registered;
}

// The product ids the simulated detectors go on the bus with: the first
// supported one unless a test needs a second.
constexpr std::uint16_t DETECTOR_PRODUCT_ID = DETECTOR_USB_PRODUCT_IDS[0];
constexpr std::uint16_t OTHER_DETECTOR_PRODUCT_ID = DETECTOR_USB_PRODUCT_IDS[1];

inline QString hidLocationOf(const SimulatedDetector& detector,
                             std::uint16_t productId = DETECTOR_PRODUCT_ID) {
    return makeHidLocation(MAKER_USB_VENDOR_ID, productId, QString::fromStdString(detector.path()));
}

inline QString talvikLocationOf(const SimulatedDetector& detector) {
    return QString::fromLatin1(TALVIK_TUNNEL_PREFIX) + hidLocationOf(detector);
}

// Pumps the connection and the event loop until done() holds. The deadline
// only keeps a broken test from hanging; no test depends on it.
inline bool pumpUntil(ZephonConnection& connection, const std::function<bool()>& done) {
    QElapsedTimer deadline;
    deadline.start();
    while (!done() && deadline.elapsed() < 20000) {
        connection.process();
        QCoreApplication::processEvents();
        QThread::usleep(100);
    }
    return done();
}

// Time-outs in milliseconds for exchanges against the simulated detector:
// short ones for cases that wait for a resend or give up, a long one where a
// time-out would be a failure of the test.
constexpr std::int64_t SHORT_TIMEOUT = 20;
constexpr std::int64_t LONG_TIMEOUT = 60000;

// One command exchange of Cmd on its own control centre attached to a
// connection, with what it reported.
template <class Cmd>
class ExchangeProbe {
public:
    using Reason = ZephonCommandExchangeBase::FailureReason;

    ExchangeProbe(ZephonConnection& connection, int attempts, std::int64_t firstTimeout,
                  std::int64_t resendTimeout)
        : exchange_(centre_, attempts, firstTimeout, resendTimeout) {
        connection.addControlCentre(centre_);
    }

    void start(vesk::zephon::control::Mode kind = vesk::zephon::control::Mode::GET) {
        exchange_.start({[kind] { return std::make_unique<Cmd>(kind); },
                         [this](const Cmd& answer) { response = answer; },
                         [this](Reason reason) { failure = reason; }});
    }
    bool done() const { return response.has_value() || failure.has_value(); }
    const std::shared_ptr<vesk::zephon::ControlCentre>& centre() const { return centre_; }

    std::optional<Cmd> response;
    std::optional<Reason> failure;

private:
    std::shared_ptr<vesk::zephon::ControlCentre> centre_ =
        std::make_shared<vesk::zephon::ControlCentre>();
    ZephonCommandExchange<Cmd> exchange_;
};

using ProductTypeProbe = ExchangeProbe<vesk::zephon::control::ProductTypeCommand>;
using SerialNumberProbe = ExchangeProbe<vesk::zephon::control::SerialNumberCommand>;

inline std::uint16_t productTypeOf(const ProductTypeProbe& probe) {
    return probe.response ? static_cast<std::uint16_t>(probe.response->productType) : 0;
}

// Asks the product type once and waits for the outcome.
inline std::optional<std::uint16_t> askProductType(ZephonConnection& connection, int attempts = 3,
                                                   std::int64_t timeout = LONG_TIMEOUT) {
    ProductTypeProbe probe(connection, attempts, timeout, timeout);
    probe.start();
    pumpUntil(connection, [&] { return probe.done(); });
    if (!probe.response) return std::nullopt;
    return productTypeOf(probe);
}

// The base of the tests that reach simulated detectors through the program's
// own connections: a fresh fake bus, the test key set and the HID mechanism
// factory are in place before the test plugs in its first detector.
class DetectorOnBusTest : public ::testing::Test {
protected:
    DetectorOnBusTest() { registerHidMechanismFactory(); }

    // A detector with the maker's vendor id, in its application unless told
    // otherwise.
    std::shared_ptr<SimulatedDetector> plugIn(const std::string& path = "/dev/hidraw0",
                                              PodMode mode = PodMode::APPLICATION,
                                              std::uint16_t productId = DETECTOR_PRODUCT_ID) {
        return SimulatedDetector::plugIn(bus_.bus(), MAKER_USB_VENDOR_ID, productId, path, mode);
    }

    TestKeys keys_;
    ScopedFakeHidBus bus_;
    LogCapture log_;
};

}  // namespace kelo::test
