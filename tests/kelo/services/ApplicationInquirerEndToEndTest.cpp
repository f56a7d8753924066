// Each inquirer once against the simulated detector, through the real
// connection, codec and HID endpoint on the fake bus.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "DetectorEndToEndTest.h"
#include "fixtures/ScopedTimeBase.h"
#include "kelo/services/HcuBootloaderZephonApplicationInquirer.h"
#include "kelo/services/StatusReportingZephonApplicationInquirer.h"
#include "kelo/services/TalvikZephonApplicationInquirer.h"

namespace kelo {
namespace {

using test::PodMode;
using test::SimPart;
using test::SimulatedDetector;
using vesk::zephon::ProductTypeId;
using CommandIds = std::vector<std::uint16_t>;
using namespace test::simcommand;

// Runs the real inquirers through a real connection to a simulated detector plugged in on the fake
// bus.
class ApplicationInquirerEndToEndTest : public test::DetectorEndToEndTest {
protected:
    // Plugs in an identifiable detector at /dev/hidraw3 whose pod application never completes its
    // validity check, so the pod inquirer always polls up to its limit.
    std::shared_ptr<SimulatedDetector> plugIn(PodMode mode) {
        auto detector = plugInIdentifiable("/dev/hidraw3", mode);
        // the pod's check never completes
        detector->podApplication().identity.validityComplete = false;
        return detector;
    }

    // The command ids that one part of the simulated detector received, in order.
    static CommandIds requestsOf(const SimulatedDetector& detector, SimPart part) {
        CommandIds ids;
        for (const auto& request : detector.requests(part)) ids.push_back(request.commandId);
        return ids;
    }

    // Opens a connection to the location, attaches the inquirers' control
    // centre and keeps it for the test.
    ::testing::AssertionResult connect(const QString& location) {
        // The inquirers' control centre is attached to the connection, so their requests go over
        // that connection.
        connection_ = ZephonConnection::create(location);
        if (!connection_) return ::testing::AssertionFailure() << "no connection";
        connection_->addControlCentre(centre_);
        return ::testing::AssertionSuccess();
    }

    // Starts one inquiry and pumps until it reported; the record, if any.
    template <class Details, typename Start>
    std::optional<Details> inquire(Start start) {
        // The record is copied out by the success callback. A failure counts as an error in the
        // test, and so does a run that ends without either callback.
        std::optional<Details> details;
        int failures = 0;
        start([&](const Details& record) { details = record; }, [&] { ++failures; });
        EXPECT_TRUE(test::pumpUntil(*connection_, [&] { return details.has_value() || failures > 0; }));
        EXPECT_EQ(failures, 0);
        return details;
    }

    // Scales the inquirers' time-outs and poll intervals for the test.
    test::ScopedTimeBase timeBase_{20};
    // Shared between the connection and every inquirer made in a test.
    std::shared_ptr<vesk::zephon::ControlCentre> centre_ = std::make_shared<vesk::zephon::ControlCentre>();
    std::shared_ptr<ZephonConnection> connection_;
};

TEST_F(ApplicationInquirerEndToEndTest, ApplicationPod) {
    // The pod's application never completes its check, so the inquirer must stop after its poll
    // limit and still succeed.
    auto detector = plugIn(PodMode::APPLICATION);
    ASSERT_TRUE(connect(test::hidLocationOf(*detector)));
    StatusReportingZephonApplicationInquirer inquirer(centre_);
    const auto details = inquire<ControlPodApplicationDetails>(
        [&](auto onSuccess, auto onFailure) { inquirer.start(ProductTypeId::OSTREL_2_CONTROL_POD, onSuccess, onFailure); });
    ASSERT_TRUE(details);
    EXPECT_EQ(toString(details->softwareVersion), "3.1.4");
    EXPECT_EQ(details->hardwareRevision, 2);
    EXPECT_EQ(details->userVerificationCode.value(), 4711u);
    EXPECT_EQ(details->productModel, 1);
    // the check never completes: five polls, then what the last one said
    EXPECT_FALSE(details->validityComplete);
    EXPECT_EQ(details->validFlags, 3u);
    EXPECT_EQ(details->validMask, 3u);
    // The values come first, then the login run of status, session and login, then the five
    // validity polls.
    const CommandIds expected = {SOFTWARE_VERSION, HARDWARE_VERSION, USER_VERIFICATION_CODE,
                                 SERIAL_NUMBER, PRODUCT_MODEL, USER_LOGIN_STATUS,
                                 USER_LOGIN_SESSION, USER_LOGIN,
                                 UPGRADEABLE_COMPONENT_VALIDITY, UPGRADEABLE_COMPONENT_VALIDITY,
                                 UPGRADEABLE_COMPONENT_VALIDITY, UPGRADEABLE_COMPONENT_VALIDITY,
                                 UPGRADEABLE_COMPONENT_VALIDITY};
    EXPECT_EQ(requestsOf(*detector, SimPart::POD), expected);
}

TEST_F(ApplicationInquirerEndToEndTest, BootloaderPod) {
    // Plugged in its bootloader, the pod is asked for its product type first and logs in before
    // any value is read.
    auto detector = plugIn(PodMode::BOOTLOADER);
    ASSERT_TRUE(connect(test::hidLocationOf(*detector)));
    HcuBootloaderZephonApplicationInquirer inquirer(centre_);
    const auto details = inquire<HcuBootloaderZephonApplicationInquirer::HcuBootloaderDetails>(
        [&](auto onSuccess, auto onFailure) { inquirer.start(onSuccess, onFailure); });
    ASSERT_TRUE(details);
    EXPECT_EQ(toString(details->softwareVersion), "1.2.0");
    EXPECT_EQ(details->userVerificationCode.value(), 4711u);
    const CommandIds expected = {PRODUCT_TYPE,     USER_LOGIN_STATUS, USER_LOGIN_SESSION,
                                 USER_LOGIN,       SOFTWARE_VERSION,  HARDWARE_VERSION,
                                 USER_VERIFICATION_CODE, SERIAL_NUMBER};
    EXPECT_EQ(requestsOf(*detector, SimPart::POD), expected);
}

// The Talvik location reaches Talvik through the pod. The requests are recorded against the Talvik
// part only, and the pod itself receives none.
TEST_F(ApplicationInquirerEndToEndTest, TalvikThroughTheTunnel) {
    auto detector = plugIn(PodMode::APPLICATION);
    ASSERT_TRUE(connect(test::talvikLocationOf(*detector)));
    TalvikZephonApplicationInquirer inquirer(centre_);
    const auto start = [&](auto onSuccess, auto onFailure) {
        inquirer.start(ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, onSuccess, onFailure);
    };
    const auto details = inquire<TalvikApplicationDetails>(start);
    ASSERT_TRUE(details);
    EXPECT_EQ(toString(details->softwareVersion), "2.0.1");
    EXPECT_EQ(details->productModel, 2);
    // Only the pod's check was made incomplete in plugIn, so Talvik answers complete on the first
    // poll and is polled once.
    EXPECT_TRUE(details->validityComplete);
    EXPECT_EQ(details->validFlags, 1u);
    const CommandIds expected = {SOFTWARE_VERSION,   HARDWARE_VERSION, SERIAL_NUMBER,
                                 PRODUCT_MODEL,      USER_LOGIN_STATUS, USER_LOGIN_SESSION,
                                 USER_LOGIN,         UPGRADEABLE_COMPONENT_VALIDITY};
    EXPECT_EQ(requestsOf(*detector, SimPart::TALVIK), expected);
    EXPECT_TRUE(requestsOf(*detector, SimPart::POD).empty());

    // used again: the part is still logged in, so the status answer ends the login
    EXPECT_TRUE(inquire<TalvikApplicationDetails>(start));
    EXPECT_EQ(detector->requestCount(SimPart::TALVIK, USER_LOGIN), 1);
}

}  // namespace
}  // namespace kelo
