// Whole installations with a fault on the way. Each ends with the right
// images and success, or with one failure that leaves the detector where
// the next installation can take it up and succeed.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "InstallationTest.h"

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

// What the pod reports about its components after the update.
struct Validity {
    const char* name;
    bool complete;
    std::uint32_t flags;
    std::uint32_t mask;
};

class UnconfirmedValidityTest : public InstallationFaultsTest, public ::testing::WithParamInterface<Validity> {};

TEST_P(UnconfirmedValidityTest, SendsThePodToItsBootloaderWhereTheNextInstallationTakesItUp) {
    const Validity validity = GetParam();
    afterThePodImage([validity](test::SimIdentity& pod) {
        pod.validityComplete = validity.complete;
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
                         ::testing::Values(Validity{"AComponentInvalid", true, 0x1, 0x3},
                                           Validity{"AMaskThatNamesNothing", true, 0x0, 0x0},
                                           Validity{"ACheckThatNeverCompletes", false, 0x3, 0x3}),
                         [](const ::testing::TestParamInfo<Validity>& info) { return info.param.name; });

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

TEST_F(InstallationFaultsTest, ADowngradeWhoseSettingsStoreIsDeclinedStopsBeforeThePodIsChanged) {
    reportPodVersion(Version{1, 77, 3});
    newPodVersion = Version{1, 76, 9};
    detector_->podApplication().identity.settingsStoreSupported = false;

    EXPECT_EQ(install(images_), FAILED);

    EXPECT_TRUE(log_.texts(QtWarningMsg)
                    .contains("could not store the user settings record for 1.76.9; the control pod is not changed"));
    const std::vector<std::string> done = operations();
    EXPECT_TRUE(contains(done, "pod 105"));
    EXPECT_FALSE(contains(done, "pod 19"));
    EXPECT_TRUE(received(detector_->podBootloader(), test::simfile::CONTROL_POD).empty());
    EXPECT_EQ(detector_->podMode(), PodMode::APPLICATION);
}

TEST_F(InstallationFaultsTest, ADowngradeStoresTheSettingsRecordBeforeThePodIsChanged) {
    reportPodVersion(Version{1, 77, 3});
    newPodVersion = Version{1, 76, 9};

    EXPECT_EQ(install(images_), SUCCEEDED);

    const std::vector<std::string> done = operations();
    const auto store = std::find(done.begin(), done.end(), "pod 105");
    const auto transfer = std::find(done.begin(), done.end(), "pod 11000");
    EXPECT_LT(store, transfer);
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
    test::SimPersona& pod = detector_->podApplication();
    pod.setHandler(simcommand::USER_LOGOUT, [](const SimRequest& request) {
        return test::SimPersona::error(request.commandId, test::simerror::FAILED, request.kind);
    });
    // the clearing is answered with the indication still shown, every time
    test::watchRequests(*detector_, pod, simpersona::POD_APPLICATION, simcommand::INDICATE_FIRMWARE_UPGRADE,
                        [&pod](const SimRequest& request) {
                            pod.identity.indicationAfterSetScript.clear();
                            if (isClearing(request)) pod.identity.indicationAfterSetScript.push_back(true);
                        });

    EXPECT_EQ(install(images_), SUCCEEDED);

    EXPECT_TRUE(log_.texts(QtWarningMsg).contains("could not indicate upgrade, continuing anyway"));
    EXPECT_TRUE(log_.texts(QtWarningMsg).contains("could not log out after the update"));
    expectReceived(images_);
}

}  // namespace
}  // namespace kelo
