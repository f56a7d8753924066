#include <QSignalSpy>

#include <gtest/gtest.h>

#include "kelo/app/StateMachineFakes.h"
#include "fixtures/LogCapture.h"
#include "fixtures/ScopedTimeBase.h"

namespace kelo::test {
namespace {

using Machine = FirmwareUpdateStateMachine;

const ComponentVersionMap older = {{8, Version(1, 2, 0)}, {10, Version(0, 9, 0)}};
const ComponentVersionMap newer = {{8, Version(1, 10, 0)}, {10, Version(0, 9, 0)}};

// Detector A at L1 awaiting a selection from the given catalogue entries.
void awaitSelection(Workflow& workflow, QVector<std::pair<QString, ComponentVersionMap>> entries) {
    workflow.catalog.entries = std::move(entries);
    workflow.place("L1", "A");
    workflow.machine.startDetectorSearch();
    workflow.tick({"L1"});
    ASSERT_EQ(workflow.machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
}

TEST(SelectFirmware, ChoosesTheEntryWithExactlyTheseVersionsAndExtractsOnTheNextTick) {
    Workflow workflow;
    awaitSelection(workflow, {{"old", older}, {"new", newer}});

    ASSERT_TRUE(workflow.machine.selectFirmware(older));
    EXPECT_EQ(workflow.machine.state(), Machine::EXTRACTING_FIRMWARE);
    EXPECT_TRUE(workflow.extractor->extracted.isEmpty());

    workflow.tick();
    EXPECT_EQ(workflow.extractor->extracted, QStringList({"old"}));
    EXPECT_EQ(workflow.machine.state(), Machine::INSTALLING_FIRMWARE);
    EXPECT_EQ(workflow.updater->source, "old");
    EXPECT_EQ(workflow.updater->location, "L1");
    EXPECT_EQ(workflow.updater->identity, workflow.machine.detectorIdentity());
}

TEST(SelectFirmware, RefusesMapsThatDifferInAKeyAndStatesOutsideTheSelection) {
    Workflow workflow;
    awaitSelection(workflow, {{"old", older}});
    LogCapture log;

    ComponentVersionMap extraKey = older;
    extraKey.insert(0, Version());
    EXPECT_FALSE(workflow.machine.selectFirmware(extraKey));
    EXPECT_FALSE(workflow.machine.selectFirmware({{8, Version(1, 2, 0)}}));
    EXPECT_EQ(log.count("Rejecting selecting FW version as we don't know about it"), 2);
    EXPECT_EQ(workflow.machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);

    Workflow none;
    none.place("L1", "A");
    none.machine.startDetectorSearch();
    none.tick({"L1"});
    ASSERT_EQ(none.machine.state(), Machine::NO_UPDATES_AVAILABLE);
    log.clear();
    EXPECT_FALSE(none.machine.selectFirmware(older));
    EXPECT_FALSE(none.machine.selectLatestFirmware());
    EXPECT_EQ(log.texts(), QStringList({"Rejecting selection of firmware when not in NO_UPDATES_AVAILABLE",
                                        "Rejecting selection of latest firmware when in NO_UPDATES_AVAILABLE"}));
    EXPECT_EQ(none.machine.state(), Machine::NO_UPDATES_AVAILABLE);
}

TEST(SelectLatestFirmware, ChoosesTheNewestAndTheFirstOfEqualOnes) {
    struct Row {
        const char* name;
        QVector<std::pair<QString, ComponentVersionMap>> entries;
        const char* chosen;
    };
    const Row rows[] = {
        {"minor 10 is newer than minor 2", {{"old", older}, {"new", newer}}, "new"},
        {"newest first", {{"new", newer}, {"old", older}}, "new"},
        {"equal versions", {{"first", older}, {"second", older}}, "first"},
        {"a key more is newer", {{"short", {{8, Version(1, 2, 0)}}}, {"long", older}}, "long"},
    };
    for (const auto& row : rows) {
        Workflow workflow;
        awaitSelection(workflow, row.entries);
        LogCapture log;
        ASSERT_TRUE(workflow.machine.selectLatestFirmware()) << row.name;
        EXPECT_EQ(log.texts(), QStringList({"Fulfilling request to select latest version"})) << row.name;
        workflow.tick();
        EXPECT_EQ(workflow.extractor->extracted, QStringList({row.chosen})) << row.name;
    }
}

TEST(AvailableFirmware, ListsTheEntriesInOrderAndTheFirstOfTheNewest) {
    Workflow workflow;
    EXPECT_TRUE(workflow.machine.availableFirmware().empty());
    EXPECT_EQ(workflow.machine.latestAvailableFirmware(), Machine::AvailableFirmware());

    awaitSelection(workflow, {{"old", older}, {"new", newer}, {"again", newer}});
    const auto listed = workflow.machine.availableFirmware();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].versions, older);
    EXPECT_EQ(listed[1].versions, newer);
    EXPECT_FALSE(listed[0].requiresDownload);
    EXPECT_EQ(listed[0].downloadSize, -1);
    EXPECT_EQ(workflow.machine.latestAvailableFirmware().versions, newer);
}

TEST(Extraction, TheFirstExtractorThatGivesAnUpdateWins) {
    Workflow workflow;
    auto refusing = QSharedPointer<FakeExtractor>::create(false);
    auto producing = QSharedPointer<FakeExtractor>::create(true);
    ScopedRegistry<FirmwareImageExtractor> extractors({refusing, producing});
    awaitSelection(workflow, {{"old", older}});
    workflow.machine.selectLatestFirmware();

    workflow.tick();

    EXPECT_EQ(refusing->extracted, QStringList({"old"}));
    EXPECT_EQ(producing->extracted, QStringList({"old"}));
    EXPECT_EQ(workflow.machine.state(), Machine::INSTALLING_FIRMWARE);
    EXPECT_EQ(workflow.updater->source, "old");
}

// Each row breaks one registration or answer and names the failure it gives.
TEST(Installation, FailuresOfExtractionAndInstallation) {
    struct Row {
        const char* name;
        QVector<QSharedPointer<FirmwareImageExtractor>> extractors;
        QVector<QSharedPointer<DetectorUpdater>> updaters;
        const char* message;
        QStringList log;
    };
    const Row rows[] = {
        {"no extractor", {}, {QSharedPointer<FakeUpdater>::create()}, "System Error", {}},
        {"no extractor gives an update",
         {QSharedPointer<FakeExtractor>::create(false)},
         {QSharedPointer<FakeUpdater>::create()},
         "Invalid Firmware File",
         {}},
        {"no updater",
         {QSharedPointer<FakeExtractor>::create()},
         {},
         "System Error",
         {"There are no detecor updaters in the global registry. Config error?"}},
        {"no updater accepts",
         {QSharedPointer<FakeExtractor>::create()},
         {QSharedPointer<FakeUpdater>::create(false), QSharedPointer<FakeUpdater>::create(false)},
         "No capable updaters",
         {"There were no updaters capable of updating detector at \"L1\""}},
    };
    for (const auto& row : rows) {
        Workflow workflow;
        ScopedRegistry<FirmwareImageExtractor> extractors(row.extractors);
        ScopedRegistry<DetectorUpdater> updaters(row.updaters);
        awaitSelection(workflow, {{"old", older}});
        workflow.machine.selectLatestFirmware();
        SignalLog emitted(workflow.machine);
        LogCapture log;

        workflow.tick();

        QStringList expectedLog = row.log;
        expectedLog.append(QString("Failed to enter state Failed because: \"%1\"").arg(row.message));
        EXPECT_EQ(log.texts(), expectedLog) << row.name;
        EXPECT_EQ(emitted.lines, QStringList({"error 7", QString("entered 11 %1").arg(row.message), "changed 11"}))
            << row.name;
        // the failure keeps what the machine knew
        EXPECT_EQ(workflow.machine.availableFirmware().size(), 1u) << row.name;
        EXPECT_NE(workflow.machine.detectorIdentity(), nullptr) << row.name;
    }
}

TEST(Installation, TheFirstUpdaterThatAcceptsRunsIt) {
    Workflow workflow;
    auto declining = QSharedPointer<FakeUpdater>::create(false);
    auto accepting = QSharedPointer<FakeUpdater>::create(true);
    auto later = QSharedPointer<FakeUpdater>::create(true);
    ScopedRegistry<DetectorUpdater> updaters({declining, accepting, later});
    awaitSelection(workflow, {{"old", older}});
    workflow.machine.selectLatestFirmware();
    LogCapture log;

    workflow.tick();

    EXPECT_EQ(declining->starts, 1);
    EXPECT_EQ(accepting->starts, 1);
    EXPECT_EQ(later->starts, 0);
    EXPECT_EQ(log.texts(), QStringList({"Async update process starting"}));
    EXPECT_EQ(workflow.machine.state(), Machine::INSTALLING_FIRMWARE);
    // while installing the machine neither searches nor accepts choices
    workflow.place("L2", "B");
    workflow.tick({"L1", "L2"});
    EXPECT_FALSE(workflow.machine.selectLatestFirmware());
    EXPECT_EQ(workflow.machine.state(), Machine::INSTALLING_FIRMWARE);
    EXPECT_EQ(workflow.machine.detectorIdentity(), accepting->identity);
}

TEST(Installation, ProgressIsStoredThenSignalled) {
    Workflow workflow;
    workflow.reachInstallation();
    QSignalSpy progress(&workflow.machine, &Machine::installProgress);
    bool determinateSeen = false;
    int percentSeen = -1;
    QObject::connect(&workflow.machine, &Machine::installProgress, [&](bool, int) {
        determinateSeen = workflow.machine.installDeterminate();
        percentSeen = workflow.machine.installPercent();
    });

    workflow.updater->progress(true, 40);

    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress.at(0), QVariantList({true, 40}));
    EXPECT_TRUE(determinateSeen);
    EXPECT_EQ(percentSeen, 40);
}

// The updater's final status: only 0 is a success.
TEST(UpdaterStatus, EachStatusLeadsToItsState) {
    struct Row {
        const char* name;
        DetectorType type;
        int status;
        Machine::State state;
        QStringList signalLines;
        QStringList log;
    };
    const Row rows[] = {
        {"success", OSTREL2_MODEL_1, 0, Machine::SUCCEEDED, {"install 0 100", "ok 8", "entered 9", "changed 9"}, {}},
        {"success of type 14 searches again",
         BRNK_CB_NO_APP,
         0,
         Machine::SEARCHING_FOR_DETECTOR,
         {"install 0 100", "ok 8", "entered 1", "changed 1"},
         {}},
        {"success of type 15 searches again",
         BRNK_UIM_NO_APP,
         0,
         Machine::SEARCHING_FOR_DETECTOR,
         {"install 0 100", "ok 8", "entered 1", "changed 1"},
         {}},
        {"incomplete",
         OSTREL2_MODEL_1,
         1,
         Machine::CONTINUING_INCOMPLETE_UPDATE,
         {"install 0 100", "ok 8", "entered 10", "changed 10"},
         {}},
        {"failure",
         OSTREL2_MODEL_1,
         2,
         Machine::FAILED,
         {"install 0 100", "error 8", "entered 11 Error while updating", "changed 11"},
         {"The firmware installation process failed",
          "Failed to enter state Failed because: \"Error while updating\""}},
        {"an unknown status is a failure",
         OSTREL2_MODEL_1,
         3,
         Machine::FAILED,
         {"install 0 100", "error 8", "entered 11 Error while updating", "changed 11"},
         {"The firmware installation process ended with the unknown status 3",
          "Failed to enter state Failed because: \"Error while updating\""}},
        {"a negative status is a failure",
         OSTREL2_MODEL_1,
         -1,
         Machine::FAILED,
         {"install 0 100", "error 8", "entered 11 Error while updating", "changed 11"},
         {"The firmware installation process ended with the unknown status -1",
          "Failed to enter state Failed because: \"Error while updating\""}},
    };
    for (const auto& row : rows) {
        Workflow workflow;
        workflow.catalog.entries = {{"old", older}};
        workflow.place("L1", "A", row.type);
        workflow.machine.startDetectorSearch();
        workflow.tick({"L1"});
        workflow.machine.selectLatestFirmware();
        workflow.tick();
        ASSERT_EQ(workflow.machine.state(), Machine::INSTALLING_FIRMWARE) << row.name;
        SignalLog emitted(workflow.machine);
        LogCapture log;

        workflow.updater->report(row.status);

        EXPECT_EQ(workflow.machine.state(), row.state) << row.name;
        EXPECT_EQ(emitted.lines, row.signalLines) << row.name;
        EXPECT_EQ(log.texts(), row.log) << row.name;
        // the updater is let go after every report but an incomplete one
        emitted.lines.clear();
        workflow.updater->progress(true, 7);
        EXPECT_EQ(emitted.lines.size(), row.status == 1 ? 1 : 0) << row.name;
    }
}

TEST(IncompleteUpdate, TenThousandMillisecondsDoNothingOneMoreFails) {
    Workflow workflow;
    workflow.reachInstallation();
    workflow.updater->report(1);
    SignalLog emitted(workflow.machine);

    workflow.clock->advance(10000);
    workflow.tick();
    EXPECT_EQ(workflow.machine.state(), Machine::CONTINUING_INCOMPLETE_UPDATE);
    EXPECT_TRUE(emitted.lines.isEmpty());

    LogCapture log;
    workflow.clock->advance(1);
    workflow.tick();
    EXPECT_EQ(workflow.machine.state(), Machine::FAILED);
    EXPECT_EQ(emitted.lines, QStringList({"error 10", "entered 11 Incomplete update timed out", "changed 11"}));
    EXPECT_EQ(log.texts(), QStringList({"The detector did not return in time to continue the incomplete update",
                                        "Failed to enter state Failed because: \"Incomplete update timed out\""}));
}

TEST(IncompleteUpdate, TheLimitIsReadThroughTheTimeBase) {
    Workflow workflow;
    workflow.reachInstallation();
    ScopedTimeBase shorter(10);
    workflow.updater->report(1);

    workflow.clock->advance(1000);
    workflow.tick();
    EXPECT_EQ(workflow.machine.state(), Machine::CONTINUING_INCOMPLETE_UPDATE);
    workflow.clock->advance(1);
    workflow.tick();
    EXPECT_EQ(workflow.machine.state(), Machine::FAILED);
}

TEST(IncompleteUpdate, ADetectorThatShowsUpInTheTimeOutTickStartsANewSearch) {
    Workflow workflow;
    workflow.reachInstallation();
    workflow.updater->report(1);
    workflow.place("L2", "A");
    QSignalSpy changed(&workflow.machine, &Machine::stateChanged);

    workflow.clock->advance(10001);
    workflow.tick({"L2"});

    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).value<Machine::State>(), Machine::FAILED);
    EXPECT_EQ(changed.at(1).at(0).value<Machine::State>(), Machine::AWAIT_FIRMWARE_SELECTION);
    EXPECT_EQ(workflow.updater->starts, 1);
}

TEST(IncompleteUpdate, TheDetectorBackUnderNewLocationsIsInstalledAgainAtOnce) {
    Workflow workflow;
    workflow.reachInstallation();
    workflow.updater->report(1);
    workflow.catalog.entries = {{"old", older}, {"new", newer}};
    workflow.place("L2", "A");
    QSignalSpy changed(&workflow.machine, &Machine::stateChanged);

    workflow.tick({"L2"});

    EXPECT_EQ(workflow.extractor->extracted, QStringList({"e1", "new"}));
    EXPECT_EQ(workflow.updater->starts, 2);
    EXPECT_EQ(workflow.updater->location, "L2");
    EXPECT_EQ(workflow.updater->source, "new");
    EXPECT_EQ(workflow.updater->identity, workflow.machine.detectorIdentity());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<Machine::State>(), Machine::INSTALLING_FIRMWARE);
}

TEST(IncompleteUpdate, TheSameUpdaterContinuingIsConnectedOnce) {
    Workflow workflow;
    workflow.reachInstallation();
    workflow.updater->report(1);
    workflow.place("L2", "A");
    workflow.tick({"L2"});
    ASSERT_EQ(workflow.machine.state(), Machine::INSTALLING_FIRMWARE);
    QSignalSpy progress(&workflow.machine, &Machine::installProgress);
    QSignalSpy changed(&workflow.machine, &Machine::stateChanged);

    workflow.updater->progress(true, 50);
    workflow.updater->report(0);

    EXPECT_EQ(progress.count(), 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(workflow.machine.state(), Machine::SUCCEEDED);
}

TEST(IncompleteUpdate, NothingToContinueWithIsAFailure) {
    Workflow workflow;
    workflow.reachInstallation();
    workflow.updater->report(1);
    workflow.catalog.entries.clear();
    workflow.place("L2", "A");
    SignalLog emitted(workflow.machine);
    LogCapture log;

    workflow.tick({"L2"});

    EXPECT_EQ(emitted.lines,
              QStringList({"error 10", "entered 11 No firmware to continue the incomplete update", "changed 11"}));
    EXPECT_EQ(log.texts(), QStringList({"There is no firmware to continue the incomplete update with",
                                        "Failed to enter state Failed because: \"No firmware to continue the "
                                        "incomplete update\""}));
    EXPECT_EQ(workflow.updater->starts, 1);
}

TEST(IncompleteUpdate, NoDetectorOrTwoGiveUpTheContinuation) {
    struct Row {
        const char* name;
        QStringList locations;
        Machine::State state;
    };
    const Row rows[] = {
        {"the detector is resetting", {}, Machine::SEARCHING_FOR_DETECTOR},
        {"two detectors", {"L2", "L3"}, Machine::MULTIPLE_DETECTORS_FOUND},
    };
    for (const auto& row : rows) {
        Workflow workflow;
        workflow.reachInstallation();
        workflow.updater->report(1);
        workflow.place("L2", "A");
        workflow.place("L3", "B");

        workflow.tick(row.locations);

        EXPECT_EQ(workflow.machine.state(), row.state) << row.name;
        EXPECT_EQ(workflow.updater->starts, 1) << row.name;
    }
}

TEST(VersionChecks, DetectorVersionIsUnsupportedOnlyWhenACheckerSaysSo) {
    const FakeIdentity identity("A", OSTREL2_MODEL_1);
    struct Row {
        QVector<int> answers;
        bool supported;
    };
    const Row rows[] = {{{}, true}, {{0, 2}, true}, {{2, 1, 0}, false}, {{3}, true}};
    for (const auto& row : rows) {
        Workflow workflow;
        QVector<QSharedPointer<DetectorVersionChecker>> checkers;
        for (const int answer : row.answers) checkers.append(QSharedPointer<FixedDetectorVersionChecker>::create(answer));
        ScopedRegistry<DetectorVersionChecker> registered(checkers);
        EXPECT_EQ(workflow.machine.isDetectorVersionSupported(identity), row.supported) << row.answers.size();
    }
}

TEST(VersionChecks, FirmwareVersionNeedsACurrentDetector) {
    Workflow workflow;
    auto objecting = QSharedPointer<FixedFirmwareVersionChecker>::create(1);
    const Machine::AvailableFirmware firmware;

    {
        ScopedRegistry<FirmwareVersionChecker> none({});
        EXPECT_FALSE(workflow.machine.isFirmwareVersionSupported(firmware));
        awaitSelection(workflow, {{"old", older}});
        EXPECT_TRUE(workflow.machine.isFirmwareVersionSupported(firmware));
    }
    ScopedRegistry<FirmwareVersionChecker> checkers({QSharedPointer<FixedFirmwareVersionChecker>::create(0), objecting});
    EXPECT_FALSE(workflow.machine.isFirmwareVersionSupported(firmware));
    EXPECT_EQ(objecting->askedFor, QVector<int>({OSTREL2_MODEL_1}));
}

TEST(Destruction, EmitsNothingAndALateReportReachesNoOne) {
    Workflow workflow;
    auto machine = std::make_unique<Machine>(workflow.catalog, workflow.clock);
    auto updater = QSharedPointer<FakeUpdater>::create();
    ScopedRegistry<DetectorUpdater> updaters({updater});
    workflow.place("L1", "A");
    workflow.catalog.entries = {{"old", older}};
    machine->startDetectorSearch();
    workflow.locator->locations = QStringList({"L1"});
    machine->poll();
    machine->selectLatestFirmware();
    machine->poll();
    ASSERT_EQ(machine->state(), Machine::INSTALLING_FIRMWARE);
    SignalLog emitted(*machine);

    machine.reset();
    updater->report(0);

    EXPECT_TRUE(emitted.lines.isEmpty());
}

}  // namespace
}  // namespace kelo::test
