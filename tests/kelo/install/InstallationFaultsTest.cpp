// Whole installations with a fault on the way. Each ends with the right
// images and success, or with one failure that leaves the detector where
// the next installation can take it up and succeed.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "InstallationTest.h"
#include "kelo/core/GlobalRegistry.h"
#include "kelo/device/ConnectionMechanismFactory.h"

namespace kelo {
namespace {

using test::ImageSet;
using test::PodMode;
using test::SimFileStore;
using test::SimPart;
using test::SimRequest;
using Fault = SimFileStore::Fault;
using Statuses = std::vector<UpdaterStatus>;
namespace simcommand = test::simcommand;
namespace simpersona = test::simpersona;

const Statuses SUCCEEDED{UpdaterStatus::SUCCESS};
const Statuses FAILED{UpdaterStatus::FAILURE};

bool contains(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// A request to switch the upgrade indication off.
bool isClearing(const SimRequest& request) {
    return request.commandId == simcommand::INDICATE_FIRMWARE_UPGRADE && request.kind == test::simkind::SET &&
           !request.body.empty() && request.body[0] == 0;
}

// An answer that refuses whatever it is asked.
test::SimPersona::Handler refused() {
    return [](const SimRequest& request) {
        return test::SimPersona::error(request.commandId, test::simerror::FAILED, request.kind);
    };
}

class InstallationFaultsTest : public test::InstallationTest {
protected:
    explicit InstallationFaultsTest(PodMode mode = PodMode::APPLICATION) : InstallationTest(mode) {}

    // Runs `change` on the pod's application once the control-pod image has
    // been put, so that the pod reports something else after the update
    // than before it.
    void afterThePodImage(std::function<void(test::SimIdentity&)> change) {
        test::watchRequests(*detector_, detector_->podBootloader(), simpersona::POD_BOOTLOADER,
                            simcommand::FILE_PUT, [this, change](const SimRequest& request) {
                                // the end-of-file packet: a SET without data
                                const bool endOfFile = request.kind == test::simkind::SET &&
                                                       request.body.size() == 8 && request.body[6] == 0 &&
                                                       request.body[7] == 0;
                                if (endOfFile) change(detector_->podApplication().identity);
                            });
    }

    // The pod refuses every logout and answers every clearing of the
    // indication with the indication still shown.
    void refuseLogoutAndKeepTheIndicationOn() {
        test::SimPersona& pod = detector_->podApplication();
        pod.setHandler(simcommand::USER_LOGOUT, refused());
        test::watchRequests(*detector_, pod, simpersona::POD_APPLICATION, simcommand::INDICATE_FIRMWARE_UPGRADE,
                            [&pod](const SimRequest& request) {
                                pod.identity.indicationAfterSetScript.clear();
                                if (isClearing(request)) pod.identity.indicationAfterSetScript.push_back(true);
                            });
    }

    const ImageSet images_ = test::smallImageSet();
};

TEST_F(InstallationFaultsTest, ADroppedChunkOrALostAnswerIsSentAgain) {
    detector_->podBootloader().files.failChunk(test::simfile::CONTROL_POD, 2048, Fault::DROP_REQUEST);
    detector_->talvik().files.failChunk(test::simfile::TALVIK_CPUAPP, 1024, Fault::DROP_ANSWER);

    EXPECT_EQ(install(images_), SUCCEEDED);

    expectReceived(images_);
    // each fault costs a time-out; a busy machine may add one of its own,
    // which the put survives the same way
    EXPECT_GE(timeOuts("File Put LPD"), 2);
}

TEST_F(InstallationFaultsTest, AChunkWithAFlippedBitIsSentAgain) {
    // once the first chunk has arrived, the next frame from the host is damaged
    bool flipped = false;
    test::watchRequests(*detector_, detector_->podBootloader(), simpersona::POD_BOOTLOADER, simcommand::FILE_PUT,
                        [this, &flipped](const SimRequest& request) {
                            if (flipped || request.kind != test::simkind::SET) return;
                            flipped = true;
                            detector_->flipBit(test::SimDirection::FROM_HOST, 1, 100);
                        });

    EXPECT_EQ(install(images_), SUCCEEDED);

    expectReceived(images_);
    EXPECT_FALSE(
        detector_->frames(test::SimDirection::FROM_HOST, 0, test::SimLogEntry::Fate::BIT_FLIPPED).empty());
}

TEST_F(InstallationFaultsTest, ATalvikSubSystemOnAnotherVersionFailsTheInstallationBeforeThePodIsChanged) {
    reportTalvikVersion(Version{2, 0, 9});

    EXPECT_EQ(install(images_), FAILED);

    EXPECT_TRUE(log_.texts(QtWarningMsg).contains(
        "Firmware update failed. Wanted to update to \"2.1.0\" but device now has \"2.0.9\""));
    EXPECT_FALSE(contains(operations(), "pod 19"));
    EXPECT_TRUE(received(detector_->podBootloader(), test::simfile::CONTROL_POD).empty());
    EXPECT_EQ(detector_->podMode(), PodMode::APPLICATION);

    // once the sub-system takes the version, the next installation goes through
    reportTalvikVersion(newTalvikVersion);
    EXPECT_EQ(install(images_), SUCCEEDED);
    expectReceived(images_);
}

// Whether the pod's check of its components has completed.
enum class Check : std::uint8_t { COMPLETE, NEVER_COMPLETES };

// What the pod reports about its components after the update.
struct Validity {
    const char* name;
    Check check;
    std::uint32_t flags;
    std::uint32_t mask;
};

class UnconfirmedValidityTest : public InstallationFaultsTest, public ::testing::WithParamInterface<Validity> {};

TEST_P(UnconfirmedValidityTest, SendsThePodToItsBootloaderWhereTheNextInstallationTakesItUp) {
    const Validity validity = GetParam();
    afterThePodImage([validity](test::SimIdentity& pod) {
        pod.validityComplete = validity.check == Check::COMPLETE;
        pod.validFlags = validity.flags;
        pod.validMask = validity.mask;
    });

    EXPECT_EQ(install(images_), FAILED);

    EXPECT_EQ(operations().back(), "pod 19");
    EXPECT_EQ(detector_->podMode(), PodMode::BOOTLOADER);

    // the pod is sound again: the next installation starts in the bootloader
    afterThePodImage([](test::SimIdentity& pod) {
        pod.validityComplete = true;
        pod.validFlags = 0x3;
        pod.validMask = 0x3;
    });
    EXPECT_EQ(install(images_), SUCCEEDED);
    EXPECT_TRUE(log_.texts(QtDebugMsg).contains("IN BOOTLOADER, PERFORMING BOOTLOADER UPDATE"));
    expectReceived(images_);
}

INSTANTIATE_TEST_SUITE_P(AfterTheUpdate, UnconfirmedValidityTest,
                         ::testing::Values(Validity{"AComponentInvalid", Check::COMPLETE, 0x1, 0x3},
                                           Validity{"AMaskThatNamesNothing", Check::COMPLETE, 0x0, 0x0},
                                           Validity{"ACheckThatNeverCompletes", Check::NEVER_COMPLETES, 0x3, 0x3}),
                         [](const ::testing::TestParamInfo<Validity>& info) { return info.param.name; });

// Whether the pod was left with its upgrade indication cleared and the
// operator logged out, after having been asked to show it.
void expectIndicationClearedAndLoggedOut(const std::vector<std::string>& done, const test::SimPersona& pod) {
    const auto shown = std::find(done.rbegin(), done.rend(), "pod 114 SET(1)");
    ASSERT_NE(shown, done.rend());
    const auto cleared = std::find(done.rbegin(), shown, "pod 114 SET(0)");
    EXPECT_NE(cleared, shown) << "no clearing after the indication was last shown";
    EXPECT_NE(std::find(done.rbegin(), shown, "pod 83"), shown) << "no logout after the indication was last shown";
    EXPECT_FALSE(pod.identity.upgradeIndicated);
    EXPECT_EQ(pod.identity.loggedInUsers, 0);
}

// Runs `action` once, at the second request to show the upgrade indication:
// the one on the updated pod, just before the validity read.
void atTheSecondIndication(test::SimulatedDetector& detector, std::function<void()> action) {
    auto shown = std::make_shared<int>(0);
    test::watchRequests(detector, detector.podApplication(), simpersona::POD_APPLICATION,
                        simcommand::INDICATE_FIRMWARE_UPGRADE, [shown, action](const SimRequest& request) {
                            const bool on = request.kind == test::simkind::SET && !request.body.empty() &&
                                            request.body[0] == 1;
                            if (on && ++*shown == 2) action();
                        });
}

// A failure that leaves the pod in its application.
struct FailureInTheApplication {
    const char* name;
    void (*arrange)(test::SimulatedDetector& detector, Version& newPodVersion);
};

class FailureInTheApplicationTest : public InstallationFaultsTest,
                                    public ::testing::WithParamInterface<FailureInTheApplication> {};

// The pod would otherwise keep its upgrade screen, with the operator logged
// in, until it is power-cycled.
TEST_P(FailureInTheApplicationTest, ClearsTheIndicationAndLogsOutBeforeItReports) {
    GetParam().arrange(*detector_, newPodVersion);

    EXPECT_EQ(install(images_), FAILED);

    EXPECT_EQ(detector_->podMode(), PodMode::APPLICATION);
    expectIndicationClearedAndLoggedOut(operations(), detector_->podApplication());
}

INSTANTIATE_TEST_SUITE_P(
    WhileThePodRunsItsApplication, FailureInTheApplicationTest,
    ::testing::Values(
        FailureInTheApplication{"ATalvikSubSystemOnAnotherVersion",
                                [](test::SimulatedDetector& detector, Version&) {
                                    detector.talvik().identity.versionMinor = 0;
                                }},
        FailureInTheApplication{"ADeclinedSettingsStore",
                                [](test::SimulatedDetector& detector, Version& newPodVersion) {
                                    test::SimIdentity& pod = detector.podApplication().identity;
                                    pod.versionMajor = 1;
                                    pod.versionMinor = 77;
                                    pod.versionPatch = 3;
                                    newPodVersion = Version{1, 76, 9};
                                    pod.settingsStoreSupported = false;
                                }},
        FailureInTheApplication{"ALoginRefusedAfterThePut",
                                [](test::SimulatedDetector& detector, Version&) {
                                    // once the updated pod has been found again (its identification
                                    // ends with the validity), it takes no more logins: the
                                    // status, the session and the login are refused
                                    test::SimulatedDetector* found = &detector;
                                    test::watchRequests(
                                        detector, detector.podApplication(), simpersona::POD_APPLICATION,
                                        simcommand::UPGRADEABLE_COMPONENT_VALIDITY, [found](const SimRequest&) {
                                            const SimFileStore::Image* image =
                                                found->podBootloader().files.lastReceived(test::simfile::CONTROL_POD);
                                            if (image == nullptr || !image->ended) return;
                                            for (const std::uint16_t command :
                                                 {simcommand::USER_LOGIN_STATUS, simcommand::USER_LOGIN_SESSION,
                                                  simcommand::USER_LOGIN}) {
                                                found->podApplication().setHandler(command, refused());
                                            }
                                        });
                                }},
        FailureInTheApplication{"AValidityReadThatFails",
                                [](test::SimulatedDetector& detector, Version&) {
                                    test::SimPersona& pod = detector.podApplication();
                                    atTheSecondIndication(detector, [&pod] {
                                        pod.setHandler(simcommand::UPGRADEABLE_COMPONENT_VALIDITY, refused());
                                    });
                                }}),
    [](const ::testing::TestParamInfo<FailureInTheApplication>& info) { return info.param.name; });

// The clearing after a failure is one attempt: whatever it meets is a
// warning, and the installation reports its failure once.
TEST_F(InstallationFaultsTest, AClearingAfterAFailureThatGoesWrongIsAWarningOnly) {
    reportTalvikVersion(Version{2, 0, 9});
    test::SimPersona& pod = detector_->podApplication();
    refuseLogoutAndKeepTheIndicationOn();

    EXPECT_EQ(install(images_), FAILED);

    EXPECT_TRUE(log_.texts(QtWarningMsg).contains("could not indicate upgrade, continuing anyway"));
    EXPECT_TRUE(log_.texts(QtWarningMsg).contains("could not log out after the update"));
    EXPECT_TRUE(contains(operations(), "pod 114 SET(0)"));

    // the next installation runs its own course from the start
    pod.removeHandler(simcommand::USER_LOGOUT);
    reportTalvikVersion(newTalvikVersion);
    EXPECT_EQ(install(images_), SUCCEEDED);
    EXPECT_EQ(operations().front(), "pod 114 SET(1)");
    expectReceived(images_);
}

// Whether the validity read confirms the update.
enum class Answer : std::uint8_t { CONFIRMS, FINDS_A_COMPONENT_INVALID };
// How the pod takes the reset into its bootloader after an unconfirmed read.
enum class Reset : std::uint8_t { TAKEN, REFUSED };
// Where the ending leaves the pod's upgrade indication and its operator.
enum class Clearing : std::uint8_t { CLEARED_AND_LOGGED_OUT, NOT_DONE };

// Connections to the pod after the validity read: as many as it takes.
constexpr int EVERY_CONNECTION = -1;

// How an installation ends once the pod has answered the validity read:
// whether its connections can still be opened, and whether it confirms.
struct ValidityEnding {
    const char* name;
    PodMode mode;
    int connectionsAfterTheRead;  // connections to the pod that can still be made, or EVERY_CONNECTION
    Answer answer;
    Reset reset;
    UpdaterStatus status;
    const char* warning;  // the one warning of the ending, or null for none
    Clearing clearing;
};

const char* const NO_CLEARING_CONNECTION = "could not establish connection to remove indicate upgrade screen";
const char* const RESET_REFUSED = "could not reset to bootloader after validity check";

// Makes connections through the factories registered before it until told
// how many more it may make; it refuses every one after those.
class CountedConnections : public ConnectionMechanismFactory {
public:
    CountedConnections() : factories_(GlobalRegistry<ConnectionMechanismFactory>::instance()) {}

    std::shared_ptr<ConnectionMechanism> create(const QString& location) override {
        if (left_ && (*left_)-- <= 0) return nullptr;
        for (const auto& factory : factories_) {
            if (std::shared_ptr<ConnectionMechanism> mechanism = factory->create(location)) return mechanism;
        }
        return nullptr;
    }
    void allow(int connections) { left_ = connections; }

private:
    QVector<QSharedPointer<ConnectionMechanismFactory>> factories_;
    std::optional<int> left_;
};

class ValidityEndingTest : public InstallationFaultsTest, public ::testing::WithParamInterface<ValidityEnding> {
protected:
    ValidityEndingTest() : InstallationFaultsTest(GetParam().mode) {}

    const QSharedPointer<CountedConnections> connections_ = QSharedPointer<CountedConnections>::create();
    const test::ScopedRegistry<ConnectionMechanismFactory> factories_{{connections_}};
};

TEST_P(ValidityEndingTest, ReportsItsStatusWithItsOneWarningAndClearsWhereAConnectionIsLeft) {
    const ValidityEnding ending = GetParam();
    test::SimPersona& pod = detector_->podApplication();
    CountedConnections& connections = *connections_;
    // the validity read that follows makes one connection
    atTheSecondIndication(*detector_, [&connections, &pod, ending] {
        if (ending.answer == Answer::FINDS_A_COMPONENT_INVALID) {
            pod.identity.validFlags = pod.identity.validMask & ~1u;
        }
        if (ending.connectionsAfterTheRead != EVERY_CONNECTION) {
            connections.allow(1 + ending.connectionsAfterTheRead);
        }
        if (ending.reset == Reset::REFUSED) pod.setHandler(simcommand::SOFTWARE_RESET_TO_BOOTLOADER, refused());
    });

    EXPECT_EQ(install(images_), Statuses{ending.status});

    // the ending's own warning and none of the others (a pod looked for
    // while it restarts is warned of too, on every path)
    for (const char* text : {NO_CLEARING_CONNECTION, RESET_REFUSED, "could not indicate upgrade, continuing anyway",
                             "could not log out after the update"}) {
        const bool expected = ending.warning != nullptr && std::string(ending.warning) == text;
        EXPECT_EQ(log_.texts(QtWarningMsg).count(QString::fromLatin1(text)), expected ? 1 : 0) << text;
    }
    expectReceived(images_);
    if (ending.clearing == Clearing::CLEARED_AND_LOGGED_OUT) {
        expectIndicationClearedAndLoggedOut(operations(), pod);
    } else {
        EXPECT_FALSE(contains(operations(), "pod 114 SET(0)"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    AfterTheValidityRead, ValidityEndingTest,
    ::testing::Values(
        ValidityEnding{"FromTheApplicationNoConnectionToClearTheIndication", PodMode::APPLICATION, 0,
                       Answer::CONFIRMS, Reset::TAKEN, UpdaterStatus::SUCCESS, NO_CLEARING_CONNECTION,
                       Clearing::NOT_DONE},
        ValidityEnding{"FromTheApplicationTheClearingTakesTheConnectionOfTheCheck", PodMode::APPLICATION, 1,
                       Answer::CONFIRMS, Reset::TAKEN, UpdaterStatus::SUCCESS, nullptr,
                       Clearing::CLEARED_AND_LOGGED_OUT},
        ValidityEnding{"FromTheApplicationAResetToTheBootloaderThatIsRefused", PodMode::APPLICATION,
                       EVERY_CONNECTION, Answer::FINDS_A_COMPONENT_INVALID, Reset::REFUSED, UpdaterStatus::FAILURE,
                       RESET_REFUSED, Clearing::CLEARED_AND_LOGGED_OUT},
        // nor for the clearing after the failure
        ValidityEnding{"FromTheBootloaderNoConnectionBeforeTheComparison", PodMode::BOOTLOADER, 0, Answer::CONFIRMS,
                       Reset::TAKEN, UpdaterStatus::FAILURE, NO_CLEARING_CONNECTION, Clearing::NOT_DONE},
        ValidityEnding{"FromTheBootloaderNoSecondConnectionToClearTheIndication", PodMode::BOOTLOADER, 1,
                       Answer::CONFIRMS, Reset::TAKEN, UpdaterStatus::SUCCESS, NO_CLEARING_CONNECTION,
                       Clearing::NOT_DONE},
        ValidityEnding{"FromTheBootloaderTheClearingTakesTheSecondConnection", PodMode::BOOTLOADER, 2,
                       Answer::CONFIRMS, Reset::TAKEN, UpdaterStatus::SUCCESS, nullptr,
                       Clearing::CLEARED_AND_LOGGED_OUT},
        ValidityEnding{"FromTheBootloaderAResetToTheBootloaderThatIsRefused", PodMode::BOOTLOADER, EVERY_CONNECTION,
                       Answer::FINDS_A_COMPONENT_INVALID, Reset::REFUSED, UpdaterStatus::FAILURE, RESET_REFUSED,
                       Clearing::CLEARED_AND_LOGGED_OUT}),
    [](const ::testing::TestParamInfo<ValidityEnding>& info) { return info.param.name; });

TEST_F(InstallationFaultsTest, PowerLossDuringThePodTransferIsMendedByTheNextInstallation) {
    // the pod takes the third chunk and drops off the bus; it comes back in
    // its bootloader with the first three chunks kept
    detector_->podBootloader().files.failChunk(test::simfile::CONTROL_POD, 2048, Fault::VANISH);

    EXPECT_EQ(install(images_), FAILED);
    EXPECT_EQ(detector_->podMode(), PodMode::BOOTLOADER);

    EXPECT_EQ(install(images_), SUCCEEDED);
    EXPECT_TRUE(log_.texts(QtDebugMsg).contains("IN BOOTLOADER, PERFORMING BOOTLOADER UPDATE"));
    expectReceived(images_);
}

TEST_F(InstallationFaultsTest, APodThatIsSlowToComeBackAfterEveryResetIsWaitedFor) {
    test::SimulatedDetector::ResetPlan slowReturn;
    slowReturn.absentEnumerations = 6;
    detector_->setResetPlan(slowReturn);

    EXPECT_EQ(install(images_), SUCCEEDED);

    expectReceived(images_);
}

class FromTheBootloaderFaultsTest : public InstallationFaultsTest {
protected:
    FromTheBootloaderFaultsTest() : InstallationFaultsTest(PodMode::BOOTLOADER) {}
};

TEST_F(FromTheBootloaderFaultsTest, APodThatStaysOnTheBusWhileItRestartsIsNotTakenForTheRestartedOne) {
    // after each reset the pod answers a while longer from where it was
    test::SimulatedDetector::ResetPlan slowRestart;
    slowRestart.lingerMs = 40;
    detector_->setResetPlan(slowRestart);

    EXPECT_EQ(install(images_), SUCCEEDED);

    expectReceived(images_);
    EXPECT_EQ(detector_->podMode(), PodMode::APPLICATION);
}

TEST_F(FromTheBootloaderFaultsTest, TheTalvikMarkIsClearedBeforeThePodRestarts) {
    // the first clearing of the Talvik mark is taken but not answered, so
    // the sub-system sends it again after its time-out
    bool answered = false;
    test::wrapAnswer(*detector_, detector_->talvik(), simpersona::TALVIK, simcommand::INDICATE_FIRMWARE_UPGRADE,
                     [&answered](const SimRequest& request, const std::function<std::optional<test::SimBytes>()>& answer) {
                         std::optional<test::SimBytes> reply = answer();
                         if (!isClearing(request) || answered) return reply;
                         answered = true;
                         return std::optional<test::SimBytes>();
                     });

    EXPECT_EQ(install(images_), SUCCEEDED);

    const std::vector<std::string> done = operations();
    const auto cleared = std::find(done.begin(), done.end(), "talvik 114 SET(0)");
    ASSERT_NE(cleared, done.end());
    EXPECT_EQ(*std::next(cleared), "pod 5");
    EXPECT_EQ(std::count(done.begin(), done.end(), "talvik 114 SET(0)"), 1);
    EXPECT_FALSE(detector_->talvik().identity.upgradeIndicated);
    EXPECT_GE(timeOuts("Indicate Firmware Upgrade"), 1);
}

// Neither part may be changed: a Talvik sub-system already on the new
// version would be updated again by every retry, which stops at the same
// declined store, so the downgrade could never finish.
TEST_F(InstallationFaultsTest, ADowngradeWhoseSettingsStoreIsDeclinedStopsBeforeThePodIsChanged) {
    reportPodVersion(Version{1, 77, 3});
    newPodVersion = Version{1, 76, 9};
    reportTalvikVersion(Version{2, 0, 5});
    detector_->talvik().identity.versionAfterUpdate = {newTalvikVersion.major, newTalvikVersion.minor,
                                                       newTalvikVersion.patch};
    detector_->podApplication().identity.settingsStoreSupported = false;

    EXPECT_EQ(install(images_), FAILED);

    EXPECT_TRUE(log_.texts(QtWarningMsg)
                    .contains("could not store the user settings record for 1.76.9; the control pod is not changed"));
    const std::vector<std::string> done = operations();
    EXPECT_TRUE(contains(done, "pod 105"));
    EXPECT_FALSE(contains(done, "pod 19"));
    // nothing reached either part, and neither was restarted
    EXPECT_TRUE(received(detector_->podBootloader(), test::simfile::CONTROL_POD).empty());
    EXPECT_TRUE(detector_->podBootloader().files.images.empty());
    EXPECT_TRUE(detector_->talvik().files.images.empty());
    EXPECT_TRUE(detector_->talvik().files.cleared.empty());
    EXPECT_TRUE(std::none_of(done.begin(), done.end(),
                             [](const std::string& word) { return word.rfind("talvik 110", 0) == 0; }));
    EXPECT_FALSE(contains(done, "talvik 5"));
    EXPECT_EQ(detector_->podMode(), PodMode::APPLICATION);
    // both report the versions they had
    const std::unique_ptr<ISystemIdentity> after = identify();
    const auto* combined = dynamic_cast<const HcuAndTalvikSystemIdentity*>(after.get());
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(combined->hcu.softwareVersion, std::optional<Version>(Version(1, 77, 3)));
    ASSERT_TRUE(combined->talvik);
    EXPECT_EQ(combined->talvik->softwareVersion, Version(2, 0, 5));
}

TEST_F(InstallationFaultsTest, ADowngradeStoresTheSettingsRecordBeforeThePodIsChanged) {
    reportPodVersion(Version{1, 77, 3});
    newPodVersion = Version{1, 76, 9};

    EXPECT_EQ(install(images_), SUCCEEDED);

    const std::vector<std::string> done = operations();
    const auto store = std::find(done.begin(), done.end(), "pod 105");
    const auto talvik = std::find(done.begin(), done.end(), "talvik 11081");
    const auto transfer = std::find(done.begin(), done.end(), "pod 11000");
    ASSERT_NE(store, done.end());
    EXPECT_LT(store, talvik);
    EXPECT_LT(talvik, transfer);
    EXPECT_EQ(detector_->podApplication().identity.settingsStoredFor,
              (std::vector<std::array<std::uint8_t, 3>>{{1, 76, 9}}));
    expectReceived(images_);
}

TEST_F(InstallationFaultsTest, TheEndWaitsForTheIndicationToClearAndNothingOfItReachesTheNextInstallation) {
    // the indication goes off only at the third request to clear it, each a retry later
    test::SimPersona& pod = detector_->podApplication();
    int clearingRequests = 0;
    test::watchRequests(*detector_, pod, simpersona::POD_APPLICATION, simcommand::INDICATE_FIRMWARE_UPGRADE,
                        [&pod, &clearingRequests](const SimRequest& request) {
                            pod.identity.indicationAfterSetScript.clear();
                            if (!isClearing(request)) return;
                            if (++clearingRequests < 3) pod.identity.indicationAfterSetScript.push_back(true);
                        });

    int clearingRequestsWhenFinished = 0;
    QObject context;
    QObject::connect(&updater_, &DetectorUpdater::finished, &context,
                     [&] { clearingRequestsWhenFinished = clearingRequests; });

    EXPECT_EQ(install(images_), SUCCEEDED);
    EXPECT_FALSE(pod.identity.upgradeIndicated);
    // the report came after the third answer: nothing was left to arrive later
    EXPECT_EQ(clearingRequestsWhenFinished, 3);
    EXPECT_EQ(clearingRequests, 3);

    // the next installation runs its own course from the start
    EXPECT_EQ(install(images_), SUCCEEDED);
    EXPECT_EQ(operations().front(), "pod 114 SET(1)");
    expectReceived(images_);
}

TEST_F(InstallationFaultsTest, AnIndicationThatStaysOnAndARefusedLogoutAreWarningsOnly) {
    refuseLogoutAndKeepTheIndicationOn();

    EXPECT_EQ(install(images_), SUCCEEDED);

    EXPECT_TRUE(log_.texts(QtWarningMsg).contains("could not indicate upgrade, continuing anyway"));
    EXPECT_TRUE(log_.texts(QtWarningMsg).contains("could not log out after the update"));
    expectReceived(images_);
}

}  // namespace
}  // namespace kelo
