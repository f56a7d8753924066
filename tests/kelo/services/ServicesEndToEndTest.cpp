// The device services through the real connection against the simulated
// detector on the fake HID bus: login, commands that need a login, the
// polling getters, the upgrade indication, the settings store and the reset.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DetectorEndToEndTest.h"
#include "kelo/device/HidDetectorLocator.h"
#include "kelo/services/FirmwareUpgradeIndicator.h"
#include "kelo/services/OperatorUserLoginAgent.h"
#include "kelo/services/ProductModelGetter.h"
#include "kelo/services/SoftwareResetToBootloaderRequester.h"
#include "kelo/services/StoreUserSettingsRecordCoordinator.h"
#include "kelo/services/UpgradeableComponentValidityGetter.h"
#include "kelo/services/UserLoginAgent.h"

namespace kelo {
namespace {

using test::SimBytes;
using test::SimPart;
using test::SimulatedDetector;
using vesk::zephon::ProductTypeId;
using Reason = ZephonCommandExchangeBase::FailureReason;
namespace simcommand = test::simcommand;

// Passed as the login agents' first time argument; a small value keeps their steps moving quickly.
constexpr int TICK_MS = 1;
constexpr int REPLY_TIMEOUT_MS = 10000;

// Each test starts with a freshly plugged-in simulated detector and one open connection to it.
class ServicesEndToEndTest : public test::DetectorEndToEndTest {
protected:
    ServicesEndToEndTest() {
        detector_ = plugIn();
        connect();
    }

    // A new connection with its own control centre, as each user of the
    // device makes one.
    void connect() {
        // The old connection is released before a new one is created for the same detector
        // location.
        connection_.reset();
        connection_ = ZephonConnection::create(test::hidLocationOf(*detector_));
        ASSERT_TRUE(connection_);
        // Each connection gets a new control centre, so exchanges started on an earlier connection
        // never reach the new one.
        centre_ = std::make_shared<vesk::zephon::ControlCentre>();
        connection_->addControlCentre(centre_);
    }

    // Logs the pod's OPERATOR in and reports the outcome.
    std::optional<bool> logIn(ProductTypeId productType = ProductTypeId::OSTREL_2_CONTROL_POD) {
        OperatorUserLoginAgent agent(*centre_, TICK_MS, REPLY_TIMEOUT_MS);
        std::optional<bool> loggedIn;
        agent.start(productType, [&] { loggedIn = true; }, [&] { loggedIn = false; });
        test::pumpUntil(*connection_, [&] { return loggedIn.has_value(); });
        return loggedIn;
    }

    std::optional<bool> logOut() {
        OperatorUserLoginAgent agent(*centre_, TICK_MS, REPLY_TIMEOUT_MS);
        std::optional<bool> loggedOut;
        agent.startLogout([&] { loggedOut = true; }, [&] { loggedOut = false; });
        test::pumpUntil(*connection_, [&] { return loggedOut.has_value(); });
        return loggedOut;
    }

    // Counts the requests the simulated pod received for one command, since the last clearLog or
    // plug-in.
    int requests(std::uint16_t commandId) const { return detector_->requestCount(SimPart::POD, commandId); }

    std::shared_ptr<SimulatedDetector> detector_;
    std::shared_ptr<ZephonConnection> connection_;
    std::shared_ptr<vesk::zephon::ControlCentre> centre_;
};

// The first login needs status, session and login requests, one each. After reconnecting, only the
// status count goes up, to 2, because the pod still holds the login.
TEST_F(ServicesEndToEndTest, OperatorLogsInWithThePodPasswordAndStaysLoggedIn) {
    EXPECT_EQ(logIn(), std::optional<bool>(true));
    EXPECT_EQ(detector_->podApplication().identity.loggedInUsers, 0x02);
    EXPECT_EQ(requests(simcommand::USER_LOGIN_STATUS), 1);
    EXPECT_EQ(requests(simcommand::USER_LOGIN_SESSION), 1);
    EXPECT_EQ(requests(simcommand::USER_LOGIN), 1);
    EXPECT_TRUE(log_.contains("Got Login for user: 1"));

    // The login holds on a new connection: the status alone settles it.
    connect();
    EXPECT_EQ(logIn(), std::optional<bool>(true));
    EXPECT_EQ(requests(simcommand::USER_LOGIN_STATUS), 2);
    EXPECT_EQ(requests(simcommand::USER_LOGIN_SESSION), 1);
    EXPECT_EQ(requests(simcommand::USER_LOGIN), 1);
    EXPECT_TRUE(log_.contains("Already logged in as user OPERATOR."));
}

TEST_F(ServicesEndToEndTest, WrongPasswordIsRefusedAsUnauthorised) {
    const std::string other = "not the password";
    // The simulated pod now expects a different password, so the digest the agent sends cannot
    // match.
    detector_->podApplication().login.password.assign(other.begin(), other.end());

    EXPECT_EQ(logIn(), std::optional<bool>(false));
    EXPECT_EQ(requests(simcommand::USER_LOGIN), 1);
    const std::vector<SimBytes> replies = detector_->replies(SimPart::POD, simcommand::USER_LOGIN);
    ASSERT_EQ(replies.size(), 1u);
    // ERROR of service 2 for command 80, code 4 (UNAUTHORISED) about a SET
    EXPECT_EQ(SimBytes(replies[0].begin(), replies[0].begin() + 5), (SimBytes{0xC2, 0x00, 0x50, 0x04, 0x01}));
    // A refused login leaves no user logged in, and the pod records it as one refused attempt.
    EXPECT_EQ(detector_->podApplication().identity.loggedInUsers, 0);
    EXPECT_EQ(detector_->podApplication().login.refusedLogins, 1);
    EXPECT_TRUE(log_.contains("Received err login response"));
}

// The digest is SHA-256 over the challenge and then the password, as the
// device computes it; a known answer pins the order.
TEST_F(ServicesEndToEndTest, KnownChallengeAndPasswordGiveTheKnownDigest) {
    const std::string password = "0123456789abcdef";
    detector_->podApplication().login.password.assign(password.begin(), password.end());
    // Scripts the next challenge that the pod hands out, so the digest is fixed in advance.
    detector_->podApplication().login.challengeScript.push_back({0x00, 0x01, 0x02, 0x03});
    const SimBytes expectedDigest = {0xbb, 0x9f, 0x04, 0xf1, 0x5b, 0x09, 0x63, 0xfb, 0x75, 0x79, 0x28,
                                     0xfd, 0xd8, 0x10, 0xe3, 0x4b, 0x79, 0x6a, 0xd7, 0xa2, 0x70, 0x22,
                                     0x1d, 0x94, 0x8e, 0x5b, 0x22, 0x19, 0x4e, 0x69, 0x8f, 0xa1};

    UserLoginAgent agent(*centre_, TICK_MS, REPLY_TIMEOUT_MS);
    std::optional<bool> loggedIn;
    agent.setPassword(std::vector<std::uint8_t>(password.begin(), password.end()));
    agent.setResultHandler([&](bool result) { loggedIn = result; });
    // The agent is driven directly from its first state, with the password set explicitly, rather
    // than through the operator agent.
    agent.begin(UserLoginAgent::StateId::ISSUE_GET_USER_STATUS);
    test::pumpUntil(*connection_, [&] { return loggedIn.has_value(); });

    EXPECT_EQ(loggedIn, std::optional<bool>(true));
    std::vector<SimBytes> logins;
    for (const test::SimRequest& request : detector_->requests(SimPart::POD)) {
        if (request.commandId == simcommand::USER_LOGIN) logins.push_back(request.body);
    }
    ASSERT_EQ(logins.size(), 1u);
    // The body is 35 bytes: a leading byte, the user byte, the length byte 0x20 = 32, then 32
    // digest bytes from index 3 to the end.
    ASSERT_EQ(logins[0].size(), 35u);
    EXPECT_EQ(logins[0][1], 0x01);  // OPERATOR
    EXPECT_EQ(logins[0][2], 0x20);  // digest length
    EXPECT_EQ(SimBytes(logins[0].begin() + 3, logins[0].end()), expectedDigest);
}

TEST_F(ServicesEndToEndTest, CommandNeedingALoginIsAnsweredOnlyWhileLoggedIn) {
    // Only the serial-number command is marked as needing a login, so the test can see the same
    // command refused, then accepted, then refused again.
    detector_->podApplication().login.commandsNeedingLogin = {simcommand::SERIAL_NUMBER};
    const auto askSerialNumber = [this] {
        test::SerialNumberProbe probe(*connection_, 1, test::LONG_TIMEOUT, test::LONG_TIMEOUT);
        probe.start();
        test::pumpUntil(*connection_, [&] { return probe.done(); });
        return std::make_pair(probe.response.has_value(), probe.failure);
    };

    EXPECT_EQ(askSerialNumber(), std::make_pair(false, std::optional<Reason>(Reason::UNAUTHORISED)));
    ASSERT_EQ(logIn(), std::optional<bool>(true));
    EXPECT_EQ(askSerialNumber(), std::make_pair(true, std::optional<Reason>()));
    ASSERT_EQ(logOut(), std::optional<bool>(true));
    EXPECT_EQ(askSerialNumber(), std::make_pair(false, std::optional<Reason>(Reason::UNAUTHORISED)));
    // All three asks reach the pod; the refusals come from the pod's reply, not from the client
    // holding the requests back.
    EXPECT_EQ(requests(simcommand::SERIAL_NUMBER), 3);
}

TEST_F(ServicesEndToEndTest, ModelGetterPollsThroughTheScriptedAnswers) {
    struct Case {
        const char* name;
        std::deque<std::uint8_t> script;
        std::optional<int> model;
        int requests;
    };
    // The getter's bound is 5. Two not-yet answers followed by the model cost three requests. 255
    // stops after two requests. Six zeros run out the bound at five requests.
    const Case cases[] = {
        {"known after two not-yet answers", {0, 0}, 1, 3},
        {"invalid after a not-yet answer", {0, 255}, std::nullopt, 2},
        {"never known within five polls", {0, 0, 0, 0, 0, 0}, std::nullopt, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the pod's request log, so each case counts only its own requests.
        detector_->clearLog();
        detector_->podApplication().identity.modelScript = c.script;
        ProductModelGetter getter(centre_, 1, test::LONG_TIMEOUT, test::LONG_TIMEOUT, 5, 1);
        std::optional<int> model;
        bool failed = false;
        getter.start([&](unsigned char value) { model = value; }, [&] { failed = true; });
        test::pumpUntil(*connection_, [&] { return model.has_value() || failed; });

        EXPECT_EQ(model, c.model);
        EXPECT_EQ(failed, !c.model.has_value());
        EXPECT_EQ(requests(simcommand::PRODUCT_MODEL), c.requests);
    }
}

TEST_F(ServicesEndToEndTest, ValidityGetterWaitsForTheCheckToComplete) {
    struct Case {
        const char* name;
        int incompleteAnswers;
        bool complete;
        int requests;
    };
    // The validity getter's bound is 4, so six incomplete answers give four requests and an
    // incomplete result, while the flags 0x5 and mask 0x7 are still reported.
    const Case cases[] = {
        {"complete at once", 0, true, 1},
        {"complete after two incomplete answers", 2, true, 3},
        {"still incomplete at the fourth poll", 6, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detector_->clearLog();
        test::SimIdentity& identity = detector_->podApplication().identity;
        identity.incompleteValidityAnswers = c.incompleteAnswers;
        identity.validFlags = 0x5;
        identity.validMask = 0x7;
        UpgradeableComponentValidityGetter getter(centre_, 1, test::LONG_TIMEOUT, test::LONG_TIMEOUT, 4, 1);
        struct Outcome {
            bool complete;
            unsigned int flags;
            unsigned int mask;
        };
        std::optional<Outcome> outcome;
        bool failed = false;
        getter.start([&](bool complete, unsigned int flags,
                         unsigned int mask) { outcome = Outcome{complete, flags, mask}; },
                     [&] { failed = true; });
        test::pumpUntil(*connection_, [&] { return outcome.has_value() || failed; });

        ASSERT_TRUE(outcome);
        EXPECT_FALSE(failed);
        EXPECT_EQ(outcome->complete, c.complete);
        EXPECT_EQ(outcome->flags, 0x5u);
        EXPECT_EQ(outcome->mask, 0x7u);
        // The validity getter must send only its own command, never the model query.
        EXPECT_EQ(requests(simcommand::PRODUCT_MODEL), 0);
        EXPECT_EQ(requests(simcommand::UPGRADEABLE_COMPONENT_VALIDITY), c.requests);
    }
}

TEST_F(ServicesEndToEndTest, UpgradeIndicatorSetsAgainUntilTheDeviceShowsTheState) {
    struct Case {
        const char* name;
        bool possible;
        std::deque<bool> shownAfterSets;
        bool success;
        int sets;
        QString lastLine;
    };
    // The script lists, for each set, whether the pod still fails to show the indication
    // afterwards. Two failures mean a third set succeeds. Three failures end in giving up after
    // three sets. When no upgrade is possible, the single GET is sent and no set.
    const Case cases[] = {
        {"shown at once", true, {}, true, 1, ""},
        {"shown at the third set", true, {false, false}, true, 3, "trying again"},
        {"never shown", true, {false, false, false}, false, 3, "giving up"},
        {"no upgrade possible", false, {}, false, 0, "firmware cannot currently be upgraded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detector_->clearLog();
        // Clears the captured log, so a line from an earlier case cannot satisfy this case's
        // check.
        log_.clear();
        test::SimIdentity& identity = detector_->podApplication().identity;
        identity.upgradePossible = c.possible;
        identity.upgradeIndicated = false;
        identity.indicationAfterSetScript = c.shownAfterSets;
        FirmwareUpgradeIndicator indicator(centre_, 1, test::LONG_TIMEOUT, test::LONG_TIMEOUT, 1);
        std::vector<bool> outcomes;
        indicator.start(true, [&] { outcomes.push_back(true); }, [&] { outcomes.push_back(false); });
        test::pumpUntil(*connection_, [&] { return !outcomes.empty(); });

        EXPECT_EQ(outcomes, std::vector<bool>{c.success});
        int gets = 0;
        int sets = 0;
        for (const test::SimRequest& request : detector_->requests(SimPart::POD)) {
            if (request.commandId != simcommand::INDICATE_FIRMWARE_UPGRADE) continue;
            gets += request.kind == test::simkind::GET;
            sets += request.kind == test::simkind::SET;
        }
        EXPECT_EQ(gets, 1);
        EXPECT_EQ(sets, c.sets);
        // The first case expects no particular line.
        if (!c.lastLine.isEmpty()) {
            EXPECT_TRUE(log_.contains(c.lastLine));
        }
    }
}

TEST_F(ServicesEndToEndTest, SettingsStoreFollowsTheDeviceStatuses) {
    enum class Outcome { STORED, NOT_SUPPORTED, FAILED };
    struct Case {
        const char* name;
        bool supported;
        std::deque<std::uint8_t> statuses;
        Outcome outcome;
        int requests;  // the support GET, the SET and the status GETs
    };
    // With a bound of 5 (the last constructor argument), "busy until the bound" expects 2 + 5
    // requests: the support GET, the SET and five status GETs. A status of 0 keeps the coordinator
    // asking, and 4 or the unknown 6 end in failure right after the SET.
    const Case cases[] = {
        {"stored after two busy answers", true, {1, 1, 2}, Outcome::STORED, 4},
        {"stored after an idle answer", true, {0, 2}, Outcome::STORED, 3},
        {"storing failed", true, {4}, Outcome::FAILED, 2},
        {"unknown status", true, {6}, Outcome::FAILED, 2},
        {"busy until the bound", true, {1}, Outcome::FAILED, 2 + 5},
        {"version not supported", false, {2}, Outcome::NOT_SUPPORTED, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detector_->clearLog();
        test::SimIdentity& identity = detector_->podApplication().identity;
        identity.settingsStoreSupported = c.supported;
        identity.settingsStoreStatuses = c.statuses;
        identity.settingsStoreStarted = false;
        StoreUserSettingsRecordCoordinator coordinator(centre_, 1, test::LONG_TIMEOUT, test::LONG_TIMEOUT, 1, 5);
        std::vector<Outcome> outcomes;
        coordinator.start(
            [&](const bool& stored) { outcomes.push_back(stored ? Outcome::STORED : Outcome::NOT_SUPPORTED); },
            [&] { outcomes.push_back(Outcome::FAILED); }, Version(1, 76, 3));
        test::pumpUntil(*connection_, [&] { return !outcomes.empty(); });

        EXPECT_EQ(outcomes, std::vector<Outcome>{c.outcome});
        const std::vector<test::SimRequest> all = detector_->requests(SimPart::POD);
        ASSERT_EQ(static_cast<int>(all.size()), c.requests);
        for (std::size_t index = 0; index < all.size(); ++index) {
            EXPECT_EQ(all[index].commandId, simcommand::STORE_USER_SETTINGS_RECORD);
            // Exactly the second request is the SET; every other request is a GET. Every body
            // carries the version 1.76.3 passed to start.
            EXPECT_EQ(all[index].kind, index == 1 ? test::simkind::SET : test::simkind::GET);
            EXPECT_EQ(all[index].body, (SimBytes{1, 76, 3}));
        }
    }
}

// A reset into the bootloader counts as done whether or not the pod answers
// it first; either way the pod forgets its logins and comes back in its
// bootloader, where the operator logs in afresh.
TEST_F(ServicesEndToEndTest, ResetIntoTheBootloaderEndsTheLogin) {
    // Runs the reset once with a pod that answers it and once with a pod that stays silent. Each
    // pass starts from a reset bus and a newly plugged-in detector.
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "reset answered" : "reset silent");
        bus_->reset();
        detector_ = plugIn();
        detector_->setResetPlan({1, "", answers});
        connect();
        ASSERT_EQ(logIn(), std::optional<bool>(true));

        // Short time limits let the silent case end soon after its request goes unanswered.
        SoftwareResetToBootloaderRequester requester(centre_, 1, test::SHORT_TIMEOUT, test::SHORT_TIMEOUT);
        std::optional<bool> done;
        requester.start([&] { done = true; }, [&] { done = false; });
        test::pumpUntil(*connection_, [&] { return done.has_value(); });
        // One more processing pass after the requester reports done, before the pod's state is
        // checked.
        connection_->process();

        EXPECT_EQ(done, std::optional<bool>(true));
        // Only the answering pod sends a reply, yet both passes count as done and both show
        // exactly one reset.
        EXPECT_EQ(detector_->replyCount(SimPart::POD, simcommand::SOFTWARE_RESET_TO_BOOTLOADER), answers ? 1 : 0);
        EXPECT_EQ(detector_->resetCount(), 1);
        EXPECT_EQ(detector_->podMode(), test::PodMode::BOOTLOADER);
        EXPECT_EQ(detector_->podApplication().identity.loggedInUsers, 0);

        // The checks expect the first look for the detector to find nothing and the second to find
        // exactly one.
        HidDetectorLocator locator(MAKER_USB_VENDOR_ID, test::DETECTOR_PRODUCT_ID);
        EXPECT_TRUE(locator.locate().isEmpty());
        ASSERT_EQ(locator.locate().size(), 1);
        connect();
        detector_->clearLog();
        // The operator logs in again with the bootloader's product type, and the login is recorded
        // on the pod's bootloader identity.
        EXPECT_EQ(logIn(ProductTypeId::OSTREL_2_BOOTLOADER), std::optional<bool>(true));
        EXPECT_EQ(requests(simcommand::USER_LOGIN), 1);
        EXPECT_EQ(detector_->podBootloader().identity.loggedInUsers, 0x02);
    }
}

}  // namespace
}  // namespace kelo
