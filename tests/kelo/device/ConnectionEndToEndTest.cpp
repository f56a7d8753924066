// Whole exchanges through the real connection, codec and endpoint against the
// simulated detector on the fake HID bus.

#include <tuple>

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "fixtures/LogCapture.h"
#include "kelo/device/HidDetectorLocator.h"
#include "vesk/zephon/control/SoftwareResetToBootloaderCommand.h"

namespace kelo {
namespace {

using test::ProductTypeProbe;
using test::SerialNumberProbe;
using test::SimDirection;
using test::SimPart;
using test::SimulatedDetector;
using Fate = test::SimLogEntry::Fate;
using Reason = ZephonCommandExchangeBase::FailureReason;
namespace simcommand = test::simcommand;

// log_ takes the exchanges' progress lines
using ConnectionEndToEndTest = test::DetectorOnBusTest;

// A direct HID location gets product type 152 from the pod after exactly one request and one
// reply. The fake bus records no misuse of its API.
TEST_F(ConnectionEndToEndTest, DirectExchangeIsAnswered) {
    auto detector = plugIn();
    auto connection = ZephonConnection::create(test::hidLocationOf(*detector));
    ASSERT_TRUE(connection);

    EXPECT_EQ(test::askProductType(*connection), 152);
    EXPECT_EQ(detector->requestCount(SimPart::POD, simcommand::PRODUCT_TYPE), 1);
    EXPECT_EQ(detector->replyCount(SimPart::POD, simcommand::PRODUCT_TYPE), 1);
    EXPECT_EQ(bus_->apiMisuses(), 0);
}

TEST_F(ConnectionEndToEndTest, TunnelExchangeReachesTheTalvikSubSystem) {
    auto detector = plugIn();
    auto tunnel = ZephonConnection::create(test::talvikLocationOf(*detector));
    ASSERT_TRUE(tunnel);

    // The tunnel's answer, 161, comes from the Talvik part. The pod itself logs no request at all.
    EXPECT_EQ(test::askProductType(*tunnel), 161);
    EXPECT_EQ(detector->requestCount(SimPart::TALVIK, simcommand::PRODUCT_TYPE), 1);
    EXPECT_EQ(detector->requests(SimPart::POD).size(), 0u);
    // the answer came back as [channel 1, control, message]
    const auto answers = detector->frames(SimDirection::TO_HOST, 0xF4);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0][0], 0x01);
    EXPECT_EQ(answers[0][1], 0xFF);
}

TEST_F(ConnectionEndToEndTest, TunnelSetUpFramesLeaveBeforeAnyTunnelData) {
    // The order of frames leaving the host is checked: the tunnel set-up must be complete before
    // any tunnel data.
    auto detector = plugIn();
    auto tunnel = ZephonConnection::create(test::talvikLocationOf(*detector));
    ASSERT_TRUE(tunnel);
    ASSERT_EQ(test::askProductType(*tunnel), 161);

    std::vector<std::pair<std::uint8_t, test::SimBytes>> fromHost;
    for (const test::SimLogEntry& entry : detector->log()) {
        if (entry.what == test::SimLogEntry::What::FRAME &&
            entry.direction == SimDirection::FROM_HOST) {
            fromHost.emplace_back(entry.frameType, entry.bytes);
        }
    }
    // Exactly three frames leave the host: two 0xF5 set-up frames, then one 0xF4 data frame that
    // carries the request.
    ASSERT_EQ(fromHost.size(), 3u);
    EXPECT_EQ(fromHost[0], (std::pair<std::uint8_t, test::SimBytes>{0xF5, {0x42, 0x01, 0xA2}}));
    EXPECT_EQ(fromHost[1], (std::pair<std::uint8_t, test::SimBytes>{0xF5, {0x44, 0x01, 0x00}}));
    EXPECT_EQ(fromHost[2].first, 0xF4);
    // TUNNEL_DATA from the OUT facet on channel 1, then the GET of command 20
    EXPECT_EQ(fromHost[2].second, (test::SimBytes{0x11, 0xFF, 0x02, 0x00, 0x14}));
}

// A frame lost or damaged on the link in either direction costs one resend.
TEST_F(ConnectionEndToEndTest, DamagedFrameIsDroppedAndTheResendAnswered) {
    enum class Damage { DROP, FLIP, TRUNCATE };
    struct Case {
        const char* name;
        SimDirection direction;
        Damage damage;
        Fate fate;
    };
    const Case cases[] = {
        {"reply dropped", SimDirection::TO_HOST, Damage::DROP, Fate::DROPPED},
        {"reply bit flipped", SimDirection::TO_HOST, Damage::FLIP, Fate::BIT_FLIPPED},
        {"reply truncated", SimDirection::TO_HOST, Damage::TRUNCATE, Fate::TRUNCATED},
        {"request dropped", SimDirection::FROM_HOST, Damage::DROP, Fate::DROPPED},
        {"request bit flipped", SimDirection::FROM_HOST, Damage::FLIP, Fate::BIT_FLIPPED},
        {"request truncated", SimDirection::FROM_HOST, Damage::TRUNCATE, Fate::TRUNCATED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bus per case, so a detector and its log from an earlier case cannot leak in.
        bus_->reset();
        auto detector = plugIn();
        switch (c.damage) {
        // Each case damages one frame in the chosen direction through the simulator's own hook.
        case Damage::DROP: detector->dropFrame(c.direction, 1); break;
        case Damage::FLIP: detector->flipBit(c.direction, 1, 21); break;
        case Damage::TRUNCATE: detector->truncateFrame(c.direction, 1, 4); break;
        }
        auto connection = ZephonConnection::create(test::hidLocationOf(*detector));
        ASSERT_TRUE(connection);

        // Three attempts with the short time-out. The damaged exchange times out and the resend is
        // answered, well inside the attempt budget.
        EXPECT_EQ(test::askProductType(*connection, 3, test::SHORT_TIMEOUT), 152);
        int damaged = 0;
        for (const test::SimLogEntry& entry : detector->log()) {
            // Counts logged frames whose fate matches the case. Exactly one frame may have been
            // damaged.
            damaged += entry.what == test::SimLogEntry::What::FRAME && entry.fate == c.fate;
        }
        EXPECT_EQ(damaged, 1);
        // only intact requests are logged as messages: the lost one is not
        const int expectedRequests = c.direction == SimDirection::TO_HOST ? 2 : 1;
        // A damaged reply means the pod saw the first request and the resend, so 2. A damaged
        // request reaches it intact only once, so 1.
        EXPECT_EQ(detector->requestCount(SimPart::POD, simcommand::PRODUCT_TYPE), expectedRequests);
    }
}

TEST_F(ConnectionEndToEndTest, UnpluggedDeviceEndsInTimeout) {
    auto detector = plugIn();
    auto connection = ZephonConnection::create(test::hidLocationOf(*detector));
    ASSERT_TRUE(connection);
    // Unplugged after the connection was made but before anything was sent.
    detector->unplug();

    ProductTypeProbe probe(*connection, 3, test::SHORT_TIMEOUT, test::SHORT_TIMEOUT);
    probe.start();
    ASSERT_TRUE(test::pumpUntil(*connection, [&] { return probe.done(); }));
    // The exchange ends in TIMEOUT with no response, and no request ever reaches the pod.
    EXPECT_EQ(probe.failure, Reason::TIMEOUT);
    EXPECT_FALSE(probe.response);
    EXPECT_TRUE(detector->requests(SimPart::POD).empty());
}

// A command the detector never answers: each of the 3 attempts is logged as a request, none is
// answered, and askProductType returns nothing.
TEST_F(ConnectionEndToEndTest, SilentCommandEndsInTimeoutAfterEveryAttempt) {
    auto detector = plugIn();
    detector->silenceCommand(SimPart::POD, simcommand::PRODUCT_TYPE);
    auto connection = ZephonConnection::create(test::hidLocationOf(*detector));
    ASSERT_TRUE(connection);

    EXPECT_FALSE(test::askProductType(*connection, 3, test::SHORT_TIMEOUT));
    EXPECT_EQ(detector->requestCount(SimPart::POD, simcommand::PRODUCT_TYPE), 3);
    EXPECT_EQ(detector->replyCount(SimPart::POD, simcommand::PRODUCT_TYPE), 0);
}

// Two direct connections and a tunnel to one location share one hid_open_path call and one handle.
TEST_F(ConnectionEndToEndTest, ConnectionsToOneLocationShareOneOpenDevice) {
    auto detector = plugIn();
    const QString location = test::hidLocationOf(*detector);
    auto first = ZephonConnection::create(location);
    auto second = ZephonConnection::create(location);
    auto tunnel = ZephonConnection::create(test::talvikLocationOf(*detector));
    ASSERT_TRUE(first && second && tunnel);

    EXPECT_EQ(test::askProductType(*first), 152);
    EXPECT_EQ(test::askProductType(*second), 152);
    EXPECT_EQ(test::askProductType(*tunnel), 161);
    EXPECT_EQ(bus_->callCount("hid_open_path"), 1);
    EXPECT_EQ(detector->device().openHandles(), 1);

    // The shared handle closes only once all three connections are released.
    first.reset();
    second.reset();
    tunnel.reset();
    EXPECT_EQ(detector->device().openHandles(), 0);
}

// The locator keeps only devices matching both its vendor id and its product id. The detector with
// the other product id and the device with a foreign vendor id are left out.
TEST_F(ConnectionEndToEndTest, LocatorListsExactlyTheDevicesOfItsProductId) {
    auto a = plugIn("/dev/hidraw1");
    auto b = plugIn("/dev/hidraw2", test::PodMode::APPLICATION, test::OTHER_DETECTOR_PRODUCT_ID);
    auto c = plugIn("/dev/hidraw3");
    bus_->addDevice(0x1234, test::DETECTOR_PRODUCT_ID, "/dev/hidraw4");  // someone else's device

    HidDetectorLocator first(MAKER_USB_VENDOR_ID, test::DETECTOR_PRODUCT_ID);
    HidDetectorLocator second(MAKER_USB_VENDOR_ID, test::OTHER_DETECTOR_PRODUCT_ID);
    EXPECT_EQ(first.locate(), (QStringList{"HID::0xf1d0::0x10a7::/dev/hidraw1",
                                           "HID::0xf1d0::0x10a7::/dev/hidraw3"}));
    EXPECT_EQ(second.locate(), QStringList{"HID::0xf1d0::0x10a8::/dev/hidraw2"});
    // Every enumeration the locators started has been freed again.
    EXPECT_EQ(bus_->outstandingEnumerations(), 0);
}

TEST_F(ConnectionEndToEndTest, TwoDetectorsOnOneBusAnswerEachForItself) {
    auto a = plugIn("/dev/hidraw1");
    auto b = plugIn("/dev/hidraw2", test::PodMode::APPLICATION, test::OTHER_DETECTOR_PRODUCT_ID);
    a->setPodSerialNumber({'A'});
    b->setPodSerialNumber({'B'});

    // Each tuple holds a detector, the product id it was plugged in with, and the serial letter it
    // must return. The location must carry that product id to reach it.
    for (const auto& [detector, productId, letter] :
         {std::tuple{a, test::DETECTOR_PRODUCT_ID, 'A'}, std::tuple{b, test::OTHER_DETECTOR_PRODUCT_ID, 'B'}}) {
        auto connection = ZephonConnection::create(test::hidLocationOf(*detector, productId));
        ASSERT_TRUE(connection);
        SerialNumberProbe probe(*connection, 3, test::LONG_TIMEOUT, test::LONG_TIMEOUT);
        probe.start();
        ASSERT_TRUE(test::pumpUntil(*connection, [&] { return probe.done(); }));
        ASSERT_TRUE(probe.response);
        EXPECT_EQ(probe.response->serialNumber[0], letter);
    }
    // One serial number request each, so no request was routed to the other detector.
    EXPECT_EQ(a->requestCount(SimPart::POD, simcommand::SERIAL_NUMBER), 1);
    EXPECT_EQ(b->requestCount(SimPart::POD, simcommand::SERIAL_NUMBER), 1);
}

// After a reset into the bootloader the pod is away for a number of
// enumerations and comes back with the other product type and the same serial.
TEST_F(ConnectionEndToEndTest, ResetPodComesBackAsItsBootloader) {
    struct Case {
        const char* name;
        std::string newPath;
    };
    for (const Case& c : {Case{"same path", ""}, Case{"new path", "/dev/hidraw7"}}) {
        SCOPED_TRACE(c.name);
        // A fresh bus per case, so the reset plan and the paths start clean.
        bus_->reset();
        auto detector = plugIn("/dev/hidraw0");
        // The plan keeps the pod away for 2 enumerations. It then comes back at the new path, or
        // at its old path when the new path is empty.
        detector->setResetPlan({2, c.newPath});
        auto connection = ZephonConnection::create(test::hidLocationOf(*detector));
        ASSERT_TRUE(connection);

        test::ExchangeProbe<vesk::zephon::control::SoftwareResetToBootloaderCommand> reset(
            *connection, 0, test::LONG_TIMEOUT, test::LONG_TIMEOUT);
        reset.start(vesk::zephon::control::Mode::SET);
        ASSERT_TRUE(test::pumpUntil(*connection, [&] { return reset.done(); }));
        ASSERT_TRUE(reset.response);
        // the pod leaves once its answer has been read
        connection->process();
        connection.reset();
        EXPECT_FALSE(detector->present());

        HidDetectorLocator locator(MAKER_USB_VENDOR_ID, test::DETECTOR_PRODUCT_ID);
        // The first two enumerations find nothing, matching the plan's count. The third finds the
        // pod again.
        EXPECT_TRUE(locator.locate().isEmpty());
        EXPECT_TRUE(locator.locate().isEmpty());
        const QStringList found = locator.locate();
        ASSERT_EQ(found.size(), 1);
        // An empty new path means the pod returns at /dev/hidraw0.
        const std::string path = c.newPath.empty() ? "/dev/hidraw0" : c.newPath;
        EXPECT_EQ(found[0], "HID::0xf1d0::0x10a7::" + QString::fromStdString(path));

        auto again = ZephonConnection::create(found[0]);
        ASSERT_TRUE(again);
        // Back as its bootloader: product type 151 instead of the application's 152, the
        // application's serial number, and a single reset counted.
        EXPECT_EQ(test::askProductType(*again), 151);
        SerialNumberProbe serial(*again, 3, test::LONG_TIMEOUT, test::LONG_TIMEOUT);
        serial.start();
        ASSERT_TRUE(test::pumpUntil(*again, [&] { return serial.done(); }));
        ASSERT_TRUE(serial.response);
        EXPECT_EQ(serial.response->serialNumber, detector->podApplication().identity.serialNumber);
        EXPECT_EQ(detector->resetCount(), 1);
    }
}

// hid_write returning 0 sends nothing; the same bytes go out on a later pass.
TEST_F(ConnectionEndToEndTest, WriteThatSendsNothingIsRepeated) {
    auto detector = plugIn();
    // Two scripted writes that send nothing. The request still goes out on a later pass and
    // reaches the pod only once.
    detector->scriptWriteResult(0);
    detector->scriptWriteResult(0);
    auto connection = ZephonConnection::create(test::hidLocationOf(*detector));
    ASSERT_TRUE(connection);

    EXPECT_EQ(test::askProductType(*connection), 152);
    EXPECT_EQ(detector->requestCount(SimPart::POD, simcommand::PRODUCT_TYPE), 1);
}

// A failed write or read closes the device for the connection that saw it;
// a new connection to the location opens the device again and works.
TEST_F(ConnectionEndToEndTest, FailedDeviceIsOpenedAgainForANewConnection) {
    struct Case {
        const char* name;
        bool failWrite;
    };
    for (const Case& c : {Case{"write fails", true}, Case{"read fails", false}}) {
        SCOPED_TRACE(c.name);
        // A fresh bus per case, so the hid_open_path count below starts from zero.
        bus_->reset();
        auto detector = plugIn();
        const QString location = test::hidLocationOf(*detector);
        auto broken = ZephonConnection::create(location);
        ASSERT_TRUE(broken);
        if (c.failWrite) {
            // The scripted -1 makes a write or a read of the broken connection fail.
            detector->scriptWriteResult(-1);
        } else {
            detector->scriptReadResult(-1);
        }
        // One attempt with the short time-out: the failure ends the exchange without an answer.
        EXPECT_FALSE(test::askProductType(*broken, 1, test::SHORT_TIMEOUT));

        auto fresh = ZephonConnection::create(location);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(test::askProductType(*fresh), 152);
        // Two opens in total: the failed device was closed, so the fresh connection opened it
        // again instead of reusing the broken handle.
        EXPECT_EQ(bus_->callCount("hid_open_path"), 2);
    }
}

}  // namespace
}  // namespace kelo
