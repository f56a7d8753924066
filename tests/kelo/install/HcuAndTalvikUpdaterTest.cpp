// The combined updater's own rules, against the simulated detector where it
// has to find the pod: what it accepts, how a run that cannot go on ends,
// and the Ostrel2 updater's file list.

#include <QMetaObject>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "InstallationTestSupport.h"
#include "UpdaterRecorder.h"
#include "kelo/catalogue/LegacySystemUpdate.h"
#include "kelo/install/Ostrel2DetectorUpdater.h"
#include "kelo/services/LegacySystemIdentity.h"

namespace kelo {
namespace {

using test::InstallationTest;
using test::SimPart;
using test::UpdaterRecorder;
namespace simcommand = test::simcommand;

// The pod and Talvik versions handed to makeUpdate and to HcuAndTalvikSystemUpdate; no test here
// compares a result against them.
const Version POD_VERSION{3, 2, 0};
const Version TALVIK_VERSION{2, 1, 0};

// An identity of the legacy family for an Ostrel2 model 1 detector, used only to show that the
// combined updater refuses an identity it does not handle.
LegacySystemIdentity legacyIdentity() {
    return LegacySystemIdentity(std::nullopt, std::nullopt, std::nullopt, DetectorType::OSTREL2_MODEL_1, false,
                                QStringLiteral("QV2-00012345"), 0, {});
}

using HcuAndTalvikUpdaterTest = InstallationTest;

TEST_F(HcuAndTalvikUpdaterTest, IsADetectorUpdaterForQt) {
    // The meta-object of updater_ names DetectorUpdater itself, so Qt sees the combined updater as
    // that base class and adds no meta-type of its own.
    EXPECT_STREQ(updater_.metaObject()->className(), "kelo::DetectorUpdater");
}

TEST_F(HcuAndTalvikUpdaterTest, AnIdentityOfAnotherFamilyIsRefusedWithoutAnyReport) {
    UpdaterRecorder recorder(updater_);
    const auto update = test::makeUpdate(test::smallImageSet(), POD_VERSION, TALVIK_VERSION);

    // The refusal is synchronous: startUpdate returns false, and the 200 ms of events that follow
    // give any late signal time to arrive, so the empty progress and status lists show that
    // nothing was queued either, and the pod received no request.
    EXPECT_FALSE(updater_.startUpdate(legacyIdentity(), location(), *update));
    test::runEventsFor(200);

    EXPECT_TRUE(log_.texts(QtCriticalMsg).contains("Unexpected identity"));
    EXPECT_TRUE(recorder.progress.empty());
    EXPECT_TRUE(recorder.statuses.empty());
    EXPECT_TRUE(detector_->requests(SimPart::POD).empty());
}

TEST_F(HcuAndTalvikUpdaterTest, APodThatIsNotFoundAgainEndsInOneFailureThatTravelsQueued) {
    const std::unique_ptr<ISystemIdentity> identity = identify();
    ASSERT_TRUE(identity);
    const auto update = test::makeUpdate(test::smallImageSet(), POD_VERSION, TALVIK_VERSION);
    UpdaterRecorder recorder(updater_);
    QObject receiver;
    std::vector<UpdaterStatus> queued;
    // A queued connection delivers only through the event loop, and only if the signal's arguments
    // can be queued; collecting exactly one FAILURE here shows both hold for finished.
    QObject::connect(&updater_, &DetectorUpdater::finished, &receiver,
                     [&queued](UpdaterStatus status) { queued.push_back(status); }, Qt::QueuedConnection);
    // Unplugged before the start, so the pod cannot be found again and the run has to end on its
    // own.
    detector_->unplug();

    ASSERT_TRUE(updater_.startUpdate(*identity, location(), *update));
    // nothing is reported from inside startUpdate
    EXPECT_TRUE(recorder.progress.empty());
    ASSERT_TRUE(recorder.waitForFinished());
    test::runEventsFor(200);

    EXPECT_EQ(recorder.statuses, std::vector<UpdaterStatus>{UpdaterStatus::FAILURE});
    // The single progress report is the pair {false, 100}, sent together with the failure; there
    // are no intermediate steps.
    EXPECT_EQ(recorder.progress, (std::vector<std::pair<bool, int>>{{false, 100}}));
    EXPECT_EQ(queued, std::vector<UpdaterStatus>{UpdaterStatus::FAILURE});
}

TEST_F(HcuAndTalvikUpdaterTest, ASecondStartWhileOneRunsIsRefusedAndTheFirstEndsOnce) {
    const std::unique_ptr<ISystemIdentity> identity = identify();
    ASSERT_TRUE(identity);
    const auto update = test::makeUpdate(test::smallImageSet(), POD_VERSION, TALVIK_VERSION);
    UpdaterRecorder recorder(updater_);
    detector_->unplug();

    ASSERT_TRUE(updater_.startUpdate(*identity, location(), *update));
    // The second start comes while the first run still waits for the unplugged pod; it is refused
    // with a debug message and adds no report of its own, as the single status below shows.
    EXPECT_FALSE(updater_.startUpdate(*identity, location(), *update));
    EXPECT_TRUE(log_.texts(QtDebugMsg).contains("Attempt to start while busy"));
    ASSERT_TRUE(recorder.waitForFinished());
    test::runEventsFor(200);

    EXPECT_EQ(recorder.statuses, std::vector<UpdaterStatus>{UpdaterStatus::FAILURE});
    // idle again: the next start is taken
    EXPECT_TRUE(updater_.startUpdate(*identity, location(), *update));
    ASSERT_TRUE(recorder.waitForFinished(2));
}

TEST_F(HcuAndTalvikUpdaterTest, AnUpdateOfAnotherKindEndsInOneFailureOnceThePodIsFound) {
    const std::unique_ptr<ISystemIdentity> identity = identify();
    ASSERT_TRUE(identity);
    // A LegacySystemUpdate rather than the combined kind; its path does not exist, and the run is
    // expected to reject it with "Unexpected system update" only after the pod is found in its
    // application.
    const LegacySystemUpdate update(QStringLiteral("/nonexistent/firmware.bin"), 0, {{0, Version{1, 0, 0}}}, {});
    UpdaterRecorder recorder(updater_);
    // Clears the simulated requests, so the counts below see only this run.
    detector_->clearLog();

    ASSERT_TRUE(updater_.startUpdate(*identity, location(), update));
    ASSERT_TRUE(recorder.waitForFinished());
    test::runEventsFor(200);

    EXPECT_TRUE(log_.texts(QtDebugMsg).contains("IN APPLICATION, PERFORMING APPLICATION UPDATE"));
    EXPECT_TRUE(log_.texts(QtCriticalMsg).contains("Unexpected system update"));
    EXPECT_EQ(recorder.statuses, std::vector<UpdaterStatus>{UpdaterStatus::FAILURE});
    EXPECT_EQ(recorder.progress, (std::vector<std::pair<bool, int>>{{false, 100}}));
    // found again, and then left alone
    EXPECT_EQ(detector_->requestCount(SimPart::POD, simcommand::INDICATE_FIRMWARE_UPGRADE), 0);
    EXPECT_EQ(detector_->requestCount(SimPart::POD, simcommand::USER_LOGIN), 0);
}

// Answers with what it was given, and counts where it was asked.
class ScriptedIdentifier : public DetectorIdentifier {
public:
    // Records every location it is asked about, then answers with a new identity built from the
    // scripted answer, or nullptr when no answer is set.
    std::unique_ptr<ISystemIdentity> identify(const QString& location) override {
        asked.push_back(location);
        if (!answer) return nullptr;
        return std::make_unique<HcuAndTalvikSystemIdentity>(answer->talvik, answer->hcu, answer->systemType);
    }

    std::optional<HcuAndTalvikSystemIdentity> answer;
    std::vector<QString> asked;
};

// An identity without its Talvik part is completed by identifying the
// detector again before the Talvik sub-system is updated.
TEST_F(HcuAndTalvikUpdaterTest, AnIdentityWithoutItsTalvikPartIsIdentifiedAgain) {
    const std::unique_ptr<ISystemIdentity> found = identify();
    const auto* full = dynamic_cast<const HcuAndTalvikSystemIdentity*>(found.get());
    ASSERT_NE(full, nullptr);
    ASSERT_TRUE(full->talvik);
    // The full identity with its Talvik part dropped; each case starts from this, so the updater
    // has to ask the identifier for the missing part.
    const HcuAndTalvikSystemIdentity withoutTalvik(std::nullopt, full->hcu, full->systemType);
    const test::ImageSet images = test::smallImageSet();
    const auto update = test::makeUpdate(images, newPodVersion, newTalvikVersion);

    struct Case {
        const char* name;
        std::optional<HcuAndTalvikSystemIdentity> answer;
        UpdaterStatus status;
    } cases[] = {
        {"identified with its Talvik part", *full, UpdaterStatus::SUCCESS},
        {"identified without it again", withoutTalvik, UpdaterStatus::FAILURE},
        {"not identified", std::nullopt, UpdaterStatus::FAILURE},
    };
    // Each case builds its own updater around a fresh ScriptedIdentifier, so the asked list shows
    // exactly one identify call per run, made at the fixture's location.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto identifier = std::make_shared<ScriptedIdentifier>();
        identifier->answer = c.answer;
        HcuAndTalvikUpdater updater(vesk::zephon::ProductTypeId::OSTREL_2_BOOTLOADER,
                                    vesk::zephon::ProductTypeId::OSTREL_2_CONTROL_POD,
                                    Ostrel2DetectorUpdater::TALVIK_SUB_TYPE, &Ostrel2DetectorUpdater::fileListBuilder,
                                    identifier, test::familySettingsTable());
        UpdaterRecorder recorder(updater);
        // Clearing the request log and the Talvik and bootloader file stores keeps one case's
        // transfers from showing in the next.
        detector_->clearLog();
        detector_->talvik().files.images.clear();
        detector_->talvik().files.cleared.clear();
        detector_->podBootloader().files.images.clear();
        detector_->podBootloader().files.cleared.clear();

        ASSERT_TRUE(updater.startUpdate(withoutTalvik, location(), *update));
        ASSERT_TRUE(recorder.waitForFinished());
        test::runEventsFor(100);

        // Only the answer that carries a Talvik part succeeds; an answer that again lacks it fails
        // just like no identity at all.
        EXPECT_EQ(recorder.statuses, std::vector<UpdaterStatus>{c.status});
        EXPECT_EQ(identifier->asked, std::vector<QString>{location()});
        if (c.status == UpdaterStatus::SUCCESS) {
            expectReceived(images);
            continue;
        }
        // nothing was changed, and the pod's indication is cleared again
        EXPECT_EQ(detector_->requestCount(SimPart::TALVIK, simcommand::FILE_PUT), 0);
        EXPECT_TRUE(received(detector_->podBootloader(), CONTROL_POD_FILE).empty());
        EXPECT_FALSE(detector_->podApplication().identity.upgradeIndicated);
        EXPECT_EQ(detector_->podApplication().identity.loggedInUsers, 0);
    }
}

TEST_F(HcuAndTalvikUpdaterTest, StoringSettingsWithoutAKnownRunningVersionFailsWithoutTraffic) {
    int failures = 0;
    int dones = 0;
    // Of the two callbacks, the failure one runs exactly once before the call returns and the done
    // one never does; the empty detector log shows that nothing was sent.
    updater_.storeUserSettings(QStringLiteral("QV2-00012345"), Version{1, 76, 0},
                               [&dones](bool) { ++dones; }, [&failures] { ++failures; });
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(dones, 0);
    EXPECT_TRUE(detector_->log().empty());
}

TEST(Ostrel2DetectorUpdaterTest, TheFileListHoldsOnlyTheLatestControlPodImage) {
    const HcuAndTalvikSystemUpdate first(POD_VERSION, TALVIK_VERSION);
    const HcuAndTalvikSystemUpdate second(POD_VERSION, TALVIK_VERSION);
    HcuAndTalvikUpdater::FileList files;

    // Building twice into the same list does not append a second control-pod entry: the expected
    // list holds one entry, the second update's image file.
    EXPECT_TRUE(Ostrel2DetectorUpdater::fileListBuilder(files, first));
    EXPECT_TRUE(Ostrel2DetectorUpdater::fileListBuilder(files, second));

    const HcuAndTalvikUpdater::FileList expected = {
        {vesk::quorvel::FileId::CONTROL_POD_FIRMWARE, second.controlPodImage().fileName()}};
    EXPECT_EQ(files, expected);
}

TEST(Ostrel2DetectorUpdaterTest, AnUpdateOfAnotherKindLeavesTheFileListAlone) {
    test::LogCapture log;
    const HcuAndTalvikSystemUpdate combined(POD_VERSION, TALVIK_VERSION);
    const LegacySystemUpdate legacy(QStringLiteral("/tmp/firmware.bin"), 0, {}, {});
    HcuAndTalvikUpdater::FileList files;
    ASSERT_TRUE(Ostrel2DetectorUpdater::fileListBuilder(files, combined));
    const HcuAndTalvikUpdater::FileList before = files;

    // A legacy update makes fileListBuilder return false and log at critical level, while the list
    // it was given keeps what the earlier build put there.
    EXPECT_FALSE(Ostrel2DetectorUpdater::fileListBuilder(files, legacy));

    EXPECT_EQ(files, before);
    EXPECT_TRUE(log.texts(QtCriticalMsg).contains("Unexpected system update"));
}

}  // namespace
}  // namespace kelo
