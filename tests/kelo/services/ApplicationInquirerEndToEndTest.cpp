// Each inquirer once against the simulated detector, through the real
// connection, codec and HID endpoint on the fake bus.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "ScopedPasswordGenerators.h"
#include "fixtures/LogCapture.h"
#include "fixtures/ScopedTimeBase.h"
#include "fixtures/SimulatedLogin.h"
#include "fixtures/TestKeys.h"
#include "kelo/device/DeviceTestSupport.h"
#include "kelo/services/CorranZephonPasswordGenerator.h"
#include "kelo/services/HcuBootloaderZephonApplicationInquirer.h"
#include "kelo/services/Ostrel2ZephonPasswordGenerator.h"
#include "kelo/services/StatusReportingZephonApplicationInquirer.h"
#include "kelo/services/TalvikZephonApplicationInquirer.h"

namespace kelo {
namespace {

using test::PodMode;
using test::SimPart;
using test::SimulatedDetector;
using vesk::DevicePassword;
using vesk::zephon::ProductTypeId;
using CommandIds = std::vector<std::uint16_t>;

class ApplicationInquirerEndToEndTest : public ::testing::Test {
protected:
    ApplicationInquirerEndToEndTest()
        : generators_({QSharedPointer<ZephonPasswordGenerator>(new Ostrel2ZephonPasswordGenerator),
                       QSharedPointer<ZephonPasswordGenerator>(new CorranZephonPasswordGenerator)}) {
        test::registerHidMechanismFactory();
    }

    // A detector whose parts report what identification accepts: a code the
    // pod can show, the Talvik model of this family, and the operator login
    // with each part's own password.
    std::shared_ptr<SimulatedDetector> plugIn(PodMode mode) {
        auto detector = SimulatedDetector::plugIn(bus_.bus(), MAKER_USB_VENDOR_ID, 0x10A7, "/dev/hidraw3", mode);
        detector->podApplication().identity.userVerificationCode = 4711;
        detector->podBootloader().identity.userVerificationCode = 4711;
        detector->talvik().identity.model = 2;
        detector->podApplication().identity.validityComplete = false;
        test::acceptOperatorLogin(detector->podApplication(),
                                  test::TestKeys::devicePassword(DevicePassword::OSTREL_2_CONTROL_POD));
        test::acceptOperatorLogin(detector->podBootloader(),
                                  test::TestKeys::devicePassword(DevicePassword::OSTREL_2_BOOTLOADER));
        test::acceptOperatorLogin(detector->talvik(), test::TestKeys::devicePassword(DevicePassword::CORRAN_MODEL_2));
        return detector;
    }

    static CommandIds requestsOf(const SimulatedDetector& detector, SimPart part) {
        CommandIds ids;
        for (const auto& request : detector.requests(part)) ids.push_back(request.commandId);
        return ids;
    }

    test::TestKeys keys_;
    test::ScopedPasswordGenerators generators_;
    test::ScopedTimeBase timeBase_{20};
    test::ScopedFakeHidBus bus_;
    test::LogCapture log_;
    std::shared_ptr<vesk::zephon::ControlCentre> centre_ = std::make_shared<vesk::zephon::ControlCentre>();
};

TEST_F(ApplicationInquirerEndToEndTest, ApplicationPod) {
    auto detector = plugIn(PodMode::APPLICATION);
    auto connection = ZephonConnection::create(test::hidLocationOf(*detector));
    ASSERT_TRUE(connection);
    connection->addControlCentre(centre_);
    StatusReportingZephonApplicationInquirer inquirer(centre_);
    std::optional<StatusReportingZephonApplicationInquirer::ApplicationDetails> details;
    int failures = 0;
    inquirer.start(ProductTypeId::OSTREL_2_CONTROL_POD, [&](const auto& record) { details = record; },
                   [&] { ++failures; });
    ASSERT_TRUE(test::pumpUntil(*connection, [&] { return details.has_value() || failures > 0; }));
    ASSERT_TRUE(details);
    EXPECT_EQ(toString(details->softwareVersion), "3.1.4");
    EXPECT_EQ(details->hardwareRevision, 2);
    EXPECT_EQ(details->userVerificationCode.value(), 4711u);
    EXPECT_EQ(details->productModel, 1);
    // the check never completes: five polls, then what the last one said
    EXPECT_FALSE(details->validityComplete);
    EXPECT_EQ(details->validFlags, 3u);
    EXPECT_EQ(details->validMask, 3u);
    const CommandIds expected = {3, 35, 56, 17, 110, 82, 81, 80, 111, 111, 111, 111, 111};
    EXPECT_EQ(requestsOf(*detector, SimPart::POD), expected);
}

TEST_F(ApplicationInquirerEndToEndTest, BootloaderPod) {
    auto detector = plugIn(PodMode::BOOTLOADER);
    auto connection = ZephonConnection::create(test::hidLocationOf(*detector));
    ASSERT_TRUE(connection);
    connection->addControlCentre(centre_);
    HcuBootloaderZephonApplicationInquirer inquirer(centre_);
    std::optional<HcuBootloaderZephonApplicationInquirer::HcuBootloaderDetails> details;
    int failures = 0;
    inquirer.start([&](const auto& record) { details = record; }, [&] { ++failures; });
    ASSERT_TRUE(test::pumpUntil(*connection, [&] { return details.has_value() || failures > 0; }));
    ASSERT_TRUE(details);
    EXPECT_EQ(toString(details->softwareVersion), "1.2.0");
    EXPECT_EQ(details->userVerificationCode.value(), 4711u);
    const CommandIds expected = {20, 82, 81, 80, 3, 35, 56, 17};
    EXPECT_EQ(requestsOf(*detector, SimPart::POD), expected);
}

TEST_F(ApplicationInquirerEndToEndTest, TalvikThroughTheTunnel) {
    auto detector = plugIn(PodMode::APPLICATION);
    auto connection = ZephonConnection::create(test::talvikLocationOf(*detector));
    ASSERT_TRUE(connection);
    connection->addControlCentre(centre_);
    TalvikZephonApplicationInquirer inquirer(centre_);
    std::optional<TalvikZephonApplicationInquirer::ApplicationDetails> details;
    int failures = 0;
    inquirer.start(ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, [&](const auto& record) { details = record; },
                   [&] { ++failures; });
    ASSERT_TRUE(test::pumpUntil(*connection, [&] { return details.has_value() || failures > 0; }));
    ASSERT_TRUE(details);
    EXPECT_EQ(toString(details->softwareVersion), "2.0.1");
    EXPECT_EQ(details->productModel, 2);
    EXPECT_TRUE(details->validityComplete);
    EXPECT_EQ(details->validFlags, 1u);
    const CommandIds expected = {3, 35, 17, 110, 82, 81, 80, 111};
    EXPECT_EQ(requestsOf(*detector, SimPart::TALVIK), expected);
    EXPECT_TRUE(requestsOf(*detector, SimPart::POD).empty());

    // used again: the part is still logged in, so the status answer ends the login
    details.reset();
    inquirer.start(ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, [&](const auto& record) { details = record; },
                   [&] { ++failures; });
    ASSERT_TRUE(test::pumpUntil(*connection, [&] { return details.has_value() || failures > 0; }));
    EXPECT_TRUE(details);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(detector->requestCount(SimPart::TALVIK, 80), 1);
}

}  // namespace
}  // namespace kelo
