/*
 * Exercises the firmware update state machine from awaiting a firmware choice through extraction,
 * installation, the updater's final status and the continuation of an incomplete update, plus its
 * version checks and its destruction. Each test builds a StateMachineRig, fills its catalogue,
 * places detectors at locations and drives the machine with ticks that name the locations visible
 * in that tick. ScopedRegistry swaps the extractors, updaters, locators or checkers the machine
 * reads. LogCapture and SignalLog are created just before the step under test, so they record only
 * the log lines and signals of that step.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "fixtures/LogCapture.h"
#include "fixtures/ScopedTimeBase.h"
#include "fixtures/StateMachineRig.h"

namespace kelo::test {
namespace {

using Machine = FirmwareUpdateStateMachine;

// The two maps differ only in key 8, minor 2 against minor 10, while key 10 is equal. The
// latest-choice rows use them to show that minor 10 counts as newer than minor 2.
const ComponentVersionMap older = {{8, Version(1, 2, 0)}, {10, Version(0, 9, 0)}};
const ComponentVersionMap newer = {{8, Version(1, 10, 0)}, {10, Version(0, 9, 0)}};

// Detector A at L1 awaiting a selection from the given catalogue entries.
void awaitSelection(StateMachineRig& rig, QVector<std::pair<QString, ComponentVersionMap>> entries) {
    rig.catalog.entries = std::move(entries);
    rig.place("L1", "A");
    rig.machine.startDetectorSearch();
    rig.tick({"L1"});
    ASSERT_EQ(rig.machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
}

// Selecting moves the state to EXTRACTING_FIRMWARE at once, but nothing is extracted until the
// next tick. That tick extracts "old" and hands the updater the entry's source, the detector's
// location and the machine's current identity.
TEST(SelectFirmware, ChoosesTheEntryWithExactlyTheseVersionsAndExtractsOnTheNextTick) {
    StateMachineRig rig;
    awaitSelection(rig, {{"old", older}, {"new", newer}});

    ASSERT_TRUE(rig.machine.selectFirmware(older));
    EXPECT_EQ(rig.machine.state(), Machine::EXTRACTING_FIRMWARE);
    EXPECT_TRUE(rig.extractor->extracted.isEmpty());

    rig.tick();
    EXPECT_EQ(rig.extractor->extracted, QStringList({"old"}));
    EXPECT_EQ(rig.machine.state(), Machine::INSTALLING_FIRMWARE);
    EXPECT_EQ(rig.updater->source, "old");
    EXPECT_EQ(rig.updater->location, "L1");
    EXPECT_EQ(rig.updater->identity, rig.machine.detectorIdentity());
}

// The map must match an entry key for key. One extra key 0 and a missing key 10 are both refused
// with the same log line, and the state stays where it was.
TEST(SelectFirmware, RefusesMapsThatDifferInAKeyAndStatesOutsideTheSelection) {
    StateMachineRig rig;
    awaitSelection(rig, {{"old", older}});
    LogCapture log;

    ComponentVersionMap extraKey = older;
    extraKey.insert(0, Version());
    EXPECT_FALSE(rig.machine.selectFirmware(extraKey));
    EXPECT_FALSE(rig.machine.selectFirmware({{8, Version(1, 2, 0)}}));
    EXPECT_EQ(log.count("Rejecting selecting FW version as we don't know about it"), 2);
    EXPECT_EQ(rig.machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);

    // This rig's catalogue is never filled, and the search ends in NO_UPDATES_AVAILABLE rather
    // than a selection.
    StateMachineRig none;
    none.place("L1", "A");
    none.machine.startDetectorSearch();
    none.tick({"L1"});
    ASSERT_EQ(none.machine.state(), Machine::NO_UPDATES_AVAILABLE);
    // The log is cleared so that only the two refusals below are compared.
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
    // Worked rows: with older and newer, "new" wins in either order. Of two equal maps the first
    // listed is chosen. A map with key 10 added beats one that has only the same key 8 version.
    const Row rows[] = {
        {"minor 10 is newer than minor 2", {{"old", older}, {"new", newer}}, "new"},
        {"newest first", {{"new", newer}, {"old", older}}, "new"},
        {"equal versions", {{"first", older}, {"second", older}}, "first"},
        {"a key more is newer", {{"short", {{8, Version(1, 2, 0)}}}, {"long", older}}, "long"},
    };
    for (const auto& row : rows) {
        StateMachineRig rig;
        awaitSelection(rig, row.entries);
        // The capture starts after awaitSelection, so the single expected line is the one from
        // selectLatestFirmware.
        LogCapture log;
        ASSERT_TRUE(rig.machine.selectLatestFirmware()) << row.name;
        EXPECT_EQ(log.texts(), QStringList({"Fulfilling request to select latest version"})) << row.name;
        rig.tick();
        EXPECT_EQ(rig.extractor->extracted, QStringList({row.chosen})) << row.name;
    }
}

// Before any search both queries give empty results, and the latest is a default
// AvailableFirmware.
TEST(AvailableFirmware, ListsTheEntriesInOrderAndTheFirstOfTheNewest) {
    StateMachineRig rig;
    EXPECT_TRUE(rig.machine.availableFirmware().empty());
    EXPECT_EQ(rig.machine.latestAvailableFirmware(), Machine::AvailableFirmware());

    // "new" and "again" carry equal versions, so the latest is newer. The entries come back in
    // catalogue order with requiresDownload false and downloadSize -1.
    awaitSelection(rig, {{"old", older}, {"new", newer}, {"again", newer}});
    const auto listed = rig.machine.availableFirmware();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].versions, older);
    EXPECT_EQ(listed[1].versions, newer);
    EXPECT_FALSE(listed[0].requiresDownload);
    EXPECT_EQ(listed[0].downloadSize, -1);
    EXPECT_EQ(rig.machine.latestAvailableFirmware().versions, newer);
}

TEST(Extraction, TheFirstExtractorThatGivesAnUpdateWins) {
    StateMachineRig rig;
    // The flag passed to create decides whether the fake extractor gives an update.
    auto refusing = QSharedPointer<FakeExtractor>::create(false);
    auto producing = QSharedPointer<FakeExtractor>::create(true);
    ScopedRegistry<FirmwareImageExtractor> extractors({refusing, producing});
    awaitSelection(rig, {{"old", older}});
    rig.machine.selectLatestFirmware();

    rig.tick();

    // Both extractors were handed "old", but installation goes on with the producing one's result.
    EXPECT_EQ(refusing->extracted, QStringList({"old"}));
    EXPECT_EQ(producing->extracted, QStringList({"old"}));
    EXPECT_EQ(rig.machine.state(), Machine::INSTALLING_FIRMWARE);
    EXPECT_EQ(rig.updater->source, "old");
}

// Each row breaks one registration or answer and names the failure it gives.
TEST(Installation, AMissingOrDecliningExtractorOrUpdaterFailsWithItsMessage) {
    struct Row {
        const char* name;
        QVector<QSharedPointer<FirmwareImageExtractor>> extractors;
        QVector<QSharedPointer<DetectorUpdater>> updaters;
        const char* message;
        QStringList log;
    };
    // Both a missing extractor and a missing updater end in "System Error". Only the two updater
    // rows add a log line of their own ahead of the common failure line.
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
        // Each row gets a fresh rig and fresh registries, so no state carries over between rows.
        StateMachineRig rig;
        ScopedRegistry<FirmwareImageExtractor> extractors(row.extractors);
        ScopedRegistry<DetectorUpdater> updaters(row.updaters);
        awaitSelection(rig, {{"old", older}});
        rig.machine.selectLatestFirmware();
        // The recorders start after the selection, so they hold only what the extraction tick
        // emits.
        SignalLog emitted(rig.machine);
        LogCapture log;

        rig.tick();

        // The expected log is the row's own lines followed by the failure line built from the
        // row's message.
        QStringList expectedLog = row.log;
        expectedLog.append(QString("Failed to enter state Failed because: \"%1\"").arg(row.message));
        EXPECT_EQ(log.texts(), expectedLog) << row.name;
        // The same three signal lines come out for every row, and only the message in the entered
        // line differs.
        EXPECT_EQ(emitted.lines, QStringList({"error 7", QString("entered 11 %1").arg(row.message), "changed 11"}))
            << row.name;
        // the failure keeps what the machine knew
        EXPECT_EQ(rig.machine.availableFirmware().size(), 1u) << row.name;
        EXPECT_NE(rig.machine.detectorIdentity(), nullptr) << row.name;
    }
}

TEST(Installation, TheFirstUpdaterThatAcceptsRunsIt) {
    StateMachineRig rig;
    auto declining = QSharedPointer<FakeUpdater>::create(false);
    auto accepting = QSharedPointer<FakeUpdater>::create(true);
    auto later = QSharedPointer<FakeUpdater>::create(true);
    // The order in the registry decides which updater is tried first.
    ScopedRegistry<DetectorUpdater> updaters({declining, accepting, later});
    awaitSelection(rig, {{"old", older}});
    rig.machine.selectLatestFirmware();
    LogCapture log;

    rig.tick();

    // declining was asked and started once, accepting ran, and later was never started, so the
    // search stops at the first updater that accepts.
    EXPECT_EQ(declining->starts, 1);
    EXPECT_EQ(accepting->starts, 1);
    EXPECT_EQ(later->starts, 0);
    EXPECT_EQ(log.texts(), QStringList({"Async update process starting"}));
    EXPECT_EQ(rig.machine.state(), Machine::INSTALLING_FIRMWARE);
    // while installing the machine neither searches nor accepts choices
    rig.place("L2", "B");
    rig.tick({"L1", "L2"});
    EXPECT_FALSE(rig.machine.selectLatestFirmware());
    EXPECT_EQ(rig.machine.state(), Machine::INSTALLING_FIRMWARE);
    EXPECT_EQ(rig.machine.detectorIdentity(), accepting->identity);
}

TEST(Installation, ProgressIsStoredThenSignalled) {
    StateMachineRig rig;
    rig.reachInstallation();
    QSignalSpy progress(&rig.machine, &Machine::installProgress);
    bool determinateSeen = false;
    int percentSeen = -1;
    // The handler reads the stored values while the signal is being delivered. Seeing true and 40
    // there shows that the machine stores them before it emits.
    QObject::connect(&rig.machine, &Machine::installProgress, [&](bool, int) {
        determinateSeen = rig.machine.installDeterminate();
        percentSeen = rig.machine.installPercent();
    });

    rig.updater->progress(true, 40);

    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress.at(0), QVariantList({true, 40}));
    EXPECT_TRUE(determinateSeen);
    EXPECT_EQ(percentSeen, 40);
}

// The updater's final status: only 0 is a success.
TEST(UpdaterStatus, EachStatusLeadsToItsState) {
    // The detector type is part of each row because a success on types BRNK_CB_NO_APP and
    // BRNK_UIM_NO_APP returns to SEARCHING_FOR_DETECTOR instead of SUCCEEDED.
    struct Row {
        const char* name;
        DetectorType type;
        int status;
        Machine::State state;
        QStringList signalLines;
        QStringList log;
    };
    // In every row the report is first relayed as "install 0 100". Status 1 leads to
    // CONTINUING_INCOMPLETE_UPDATE, 2 to FAILED, and 3 or -1 to FAILED with the unknown-status log
    // line.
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
        // The rig is driven step by step here rather than with reachInstallation, so that the
        // row's detector type can be passed to place.
        StateMachineRig rig;
        rig.catalog.entries = {{"old", older}};
        rig.place("L1", "A", row.type);
        rig.machine.startDetectorSearch();
        rig.tick({"L1"});
        rig.machine.selectLatestFirmware();
        rig.tick();
        ASSERT_EQ(rig.machine.state(), Machine::INSTALLING_FIRMWARE) << row.name;
        SignalLog emitted(rig.machine);
        LogCapture log;

        rig.updater->report(row.status);

        EXPECT_EQ(rig.machine.state(), row.state) << row.name;
        EXPECT_EQ(emitted.lines, row.signalLines) << row.name;
        EXPECT_EQ(log.texts(), row.log) << row.name;
        // the updater is let go after every report but an incomplete one
        emitted.lines.clear();
        rig.updater->progress(true, 7);
        // One relayed line appears only for status 1, so every other status disconnects the
        // updater's progress from the machine.
        EXPECT_EQ(emitted.lines.size(), row.status == 1 ? 1 : 0) << row.name;
    }
}

TEST(IncompleteUpdate, TenThousandMillisecondsDoNothingOneMoreFails) {
    StateMachineRig rig;
    rig.reachInstallation();
    rig.updater->report(1);
    SignalLog emitted(rig.machine);

    // Exactly 10000 ms after the incomplete report the machine still waits and emits nothing. One
    // more millisecond, 10001 in all, makes it fail, so the limit is exceeded only when the time
    // is strictly greater.
    rig.clock->advance(10000);
    rig.tick();
    EXPECT_EQ(rig.machine.state(), Machine::CONTINUING_INCOMPLETE_UPDATE);
    EXPECT_TRUE(emitted.lines.isEmpty());

    LogCapture log;
    rig.clock->advance(1);
    rig.tick();
    EXPECT_EQ(rig.machine.state(), Machine::FAILED);
    EXPECT_EQ(emitted.lines, QStringList({"error 10", "entered 11 Incomplete update timed out", "changed 11"}));
    EXPECT_EQ(log.texts(), QStringList({"The detector did not return in time to continue the incomplete update",
                                        "Failed to enter state Failed because: \"Incomplete update timed out\""}));
}

TEST(IncompleteUpdate, AFailureAfterTheTimeOutInTheSameTickEmitsNothingMore) {
    StateMachineRig rig;
    rig.reachInstallation();
    rig.updater->report(1);
    // With no locators, the search in the same tick fails as well.
    ScopedRegistry<DetectorLocator> noLocators({});
    SignalLog emitted(rig.machine);

    rig.clock->advance(10001);
    rig.tick();

    // the search of this tick fails with "System Error" too, but the machine is in FAILED already
    EXPECT_EQ(emitted.lines, QStringList({"error 10", "entered 11 Incomplete update timed out", "changed 11"}));
}

TEST(IncompleteUpdate, TheLimitIsReadThroughTheTimeBase) {
    StateMachineRig rig;
    rig.reachInstallation();
    // Under ScopedTimeBase(10) the limit becomes 1000 ms: 1000 ms still waits and 1001 fails,
    // against 10000 and 10001 without it.
    ScopedTimeBase shorter(10);
    rig.updater->report(1);

    rig.clock->advance(1000);
    rig.tick();
    EXPECT_EQ(rig.machine.state(), Machine::CONTINUING_INCOMPLETE_UPDATE);
    rig.clock->advance(1);
    rig.tick();
    EXPECT_EQ(rig.machine.state(), Machine::FAILED);
}

TEST(IncompleteUpdate, ADetectorThatShowsUpInTheTimeOutTickStartsANewSearch) {
    StateMachineRig rig;
    rig.reachInstallation();
    rig.updater->report(1);
    rig.place("L2", "A");
    QSignalSpy changed(&rig.machine, &Machine::stateChanged);

    // The timeout and the detector's return fall in the same tick. The machine first enters FAILED
    // and then, from the new search, AWAIT_FIRMWARE_SELECTION, and it starts no second
    // installation.
    rig.clock->advance(10001);
    rig.tick({"L2"});

    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).value<Machine::State>(), Machine::FAILED);
    EXPECT_EQ(changed.at(1).at(0).value<Machine::State>(), Machine::AWAIT_FIRMWARE_SELECTION);
    EXPECT_EQ(rig.updater->starts, 1);
}

TEST(IncompleteUpdate, TheDetectorBackUnderNewLocationsIsInstalledAgainAtOnce) {
    StateMachineRig rig;
    rig.reachInstallation();
    rig.updater->report(1);
    rig.catalog.entries = {{"old", older}, {"new", newer}};
    rig.place("L2", "A");
    QSignalSpy changed(&rig.machine, &Machine::stateChanged);

    // The detector returns at L2 before the timeout. A single tick extracts the latest entry,
    // "new", and restarts the updater with the new location and the current identity. Only one
    // state change, to INSTALLING_FIRMWARE, is signalled.
    rig.tick({"L2"});

    EXPECT_EQ(rig.extractor->extracted, QStringList({"e1", "new"}));
    EXPECT_EQ(rig.updater->starts, 2);
    EXPECT_EQ(rig.updater->location, "L2");
    EXPECT_EQ(rig.updater->source, "new");
    EXPECT_EQ(rig.updater->identity, rig.machine.detectorIdentity());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<Machine::State>(), Machine::INSTALLING_FIRMWARE);
}

TEST(IncompleteUpdate, TheSameUpdaterContinuingIsConnectedOnce) {
    StateMachineRig rig;
    rig.reachInstallation();
    rig.updater->report(1);
    rig.place("L2", "A");
    rig.tick({"L2"});
    ASSERT_EQ(rig.machine.state(), Machine::INSTALLING_FIRMWARE);
    QSignalSpy progress(&rig.machine, &Machine::installProgress);
    QSignalSpy changed(&rig.machine, &Machine::stateChanged);

    rig.updater->progress(true, 50);
    rig.updater->report(0);

    // The report of 0 is also relayed as an installProgress signal ("install 0 100" in the status
    // table), so the count of 2 is one per call. A double connection would give 4 here, and 2
    // state changes instead of 1.
    EXPECT_EQ(progress.count(), 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(rig.machine.state(), Machine::SUCCEEDED);
}

TEST(IncompleteUpdate, NothingToContinueWithIsAFailure) {
    StateMachineRig rig;
    rig.reachInstallation();
    rig.updater->report(1);
    // The catalogue is emptied before the detector returns, so there is nothing to continue with.
    rig.catalog.entries.clear();
    rig.place("L2", "A");
    SignalLog emitted(rig.machine);
    LogCapture log;

    rig.tick({"L2"});

    EXPECT_EQ(emitted.lines,
              QStringList({"error 10", "entered 11 No firmware to continue the incomplete update", "changed 11"}));
    EXPECT_EQ(log.texts(), QStringList({"There is no firmware to continue the incomplete update with",
                                        "Failed to enter state Failed because: \"No firmware to continue the "
                                        "incomplete update\""}));
    // The failure happens before any updater is started again.
    EXPECT_EQ(rig.updater->starts, 1);
}

TEST(IncompleteUpdate, NoDetectorOrTwoGiveUpTheContinuation) {
    struct Row {
        const char* name;
        QStringList locations;
        Machine::State state;
    };
    // With no visible location the machine goes back to searching. With two it reports multiple
    // detectors. In neither case is the installation restarted.
    const Row rows[] = {
        {"the detector is resetting", {}, Machine::SEARCHING_FOR_DETECTOR},
        {"two detectors", {"L2", "L3"}, Machine::MULTIPLE_DETECTORS_FOUND},
    };
    for (const auto& row : rows) {
        StateMachineRig rig;
        rig.reachInstallation();
        rig.updater->report(1);
        rig.place("L2", "A");
        rig.place("L3", "B");

        rig.tick(row.locations);

        EXPECT_EQ(rig.machine.state(), row.state) << row.name;
        EXPECT_EQ(rig.updater->starts, 1) << row.name;
    }
}

TEST(VersionChecks, DetectorVersionIsUnsupportedOnlyWhenACheckerSaysSo) {
    const FakeIdentity identity("A", OSTREL2_MODEL_1);
    struct Row {
        QVector<int> answers;
        bool supported;
    };
    // Each row lists the answers of its checkers. Only the row that includes an answer of 1 is
    // unsupported, while 0, 2 and 3 and an empty registry all count as supported.
    const Row rows[] = {{{}, true}, {{0, 2}, true}, {{2, 1, 0}, false}, {{3}, true}};
    for (const auto& row : rows) {
        StateMachineRig rig;
        QVector<QSharedPointer<DetectorVersionChecker>> checkers;
        for (const int answer : row.answers) checkers.append(QSharedPointer<FakeDetectorVersionChecker>::create(answer));
        ScopedRegistry<DetectorVersionChecker> registered(checkers);
        // The row's checker count serves as the failure label.
        EXPECT_EQ(rig.machine.isDetectorVersionSupported(identity), row.supported) << row.answers.size();
    }
}

TEST(VersionChecks, FirmwareVersionNeedsACurrentDetector) {
    StateMachineRig rig;
    auto objecting = QSharedPointer<FakeFirmwareVersionChecker>::create(1);
    const Machine::AvailableFirmware firmware;

    {
        ScopedRegistry<FirmwareVersionChecker> none({});
        EXPECT_FALSE(rig.machine.isFirmwareVersionSupported(firmware));
        awaitSelection(rig, {{"old", older}});
        EXPECT_TRUE(rig.machine.isFirmwareVersionSupported(firmware));
    }
    // The inner scope has ended, so only these two checkers are registered. The answer 1 from
    // objecting makes the result false.
    ScopedRegistry<FirmwareVersionChecker> checkers({QSharedPointer<FakeFirmwareVersionChecker>::create(0), objecting});
    EXPECT_FALSE(rig.machine.isFirmwareVersionSupported(firmware));
    // objecting was asked exactly once, with the current detector's type.
    EXPECT_EQ(objecting->askedFor, QVector<int>({OSTREL2_MODEL_1}));
}

TEST(Destruction, EmitsNothingAndALateReportReachesNoOne) {
    StateMachineRig rig;
    // The machine is built on the rig's catalogue and clock but driven directly with poll. This is
    // why the locator's locations are set by hand before each poll.
    auto machine = std::make_unique<Machine>(rig.catalog, rig.clock);
    auto updater = QSharedPointer<FakeUpdater>::create();
    ScopedRegistry<DetectorUpdater> updaters({updater});
    rig.place("L1", "A");
    rig.catalog.entries = {{"old", older}};
    machine->startDetectorSearch();
    rig.locator->locations = QStringList({"L1"});
    machine->poll();
    machine->selectLatestFirmware();
    machine->poll();
    ASSERT_EQ(machine->state(), Machine::INSTALLING_FIRMWARE);
    SignalLog emitted(*machine);

    // After the machine is destroyed, a report from the still-alive updater produces no signal,
    // and destruction itself emits nothing either.
    machine.reset();
    updater->report(0);

    EXPECT_TRUE(emitted.lines.isEmpty());
}

}  // namespace
}  // namespace kelo::test
