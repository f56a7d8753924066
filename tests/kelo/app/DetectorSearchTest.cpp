#include <QSignalSpy>

#include <gtest/gtest.h>

#include "kelo/app/StateMachineFakes.h"
#include "fixtures/LogCapture.h"

namespace kelo::test {
namespace {

using Machine = FirmwareUpdateStateMachine;

QList<Machine::State> statesOf(const QSignalSpy& spy) {
    QList<Machine::State> states;
    for (const auto& arguments : spy) states.append(arguments.at(0).value<Machine::State>());
    return states;
}

TEST(StateNames, IdentifiersAndDisplayNamesByValue) {
    struct Row {
        unsigned int value;
        const char* identifier;
        const char* displayName;
    };
    const Row rows[] = {
        {0, "IDLE", "Idle"},
        {1, "SEARCHING_FOR_DETECTOR", "Searching For Detector"},
        {2, "MULTIPLE_DETECTORS_FOUND", "Multiple Detectors Found"},
        {3, "SEARCHING_FOR_UPDATES", "Searching For Updates"},
        {4, "NO_UPDATES_AVAILABLE", "No Updates Available"},
        {5, "AWAIT_FIRMWARE_SELECTION", "Awaiting Firmware Selection"},
        {6, "DOWNLOADING_FIRMWARE", "Downloading Firmware"},
        {7, "EXTRACTING_FIRMWARE", "Extracting Firmware"},
        {8, "INSTALLING_FIRMWARE", "Installing Firmware"},
        {9, "SUCCEEDED", "Succeeded"},
        {10, "CONTINUING_INCOMPLETE_UPDATE", "Continuing Incomplete Update"},
        {11, "FAILED", "Failed"},
        {12, "?INVALID_STATE?", "Invalid Firmware Update State"},
        {0xFFFFFFFFu, "?INVALID_STATE?", "Invalid Firmware Update State"},
    };
    for (const auto& row : rows) {
        EXPECT_STREQ(Machine::stateIdentifier(row.value), row.identifier) << row.value;
        EXPECT_STREQ(Machine::stateDisplayName(row.value), row.displayName) << row.value;
    }
}

TEST(AvailableFirmware, TravelsInAVariantUnderItsName) {
    Workflow workflow;
    EXPECT_NE(QMetaType::type("kelo::FirmwareUpdateStateMachine::AvailableFirmware"), 0);
    const Machine::AvailableFirmware none;
    EXPECT_TRUE(none.versions.isEmpty());
    EXPECT_FALSE(none.requiresDownload);
    EXPECT_EQ(none.downloadSize, -1);

    Machine::AvailableFirmware firmware;
    firmware.versions = {{8, Version(1, 2, 3)}};
    const QVariant stored = QVariant::fromValue(firmware);
    EXPECT_EQ(stored.value<Machine::AvailableFirmware>(), firmware);
}

// A sequence of bus contents, one per tick after startDetectorSearch, with the
// detectors at the locations "L1" (system A), "L2" (system B), "L3" (system A
// again) and "X" (nothing identifiable).
struct SearchCase {
    const char* name;
    bool catalogueHasFirmware;
    QVector<QStringList> ticks;
    QList<Machine::State> changes;  // stateChanged after the start of the search
    QStringList identified;         // locations given to the identifier, in order
    QString detectorSerial;         // of detectorIdentity at the end; empty when none
    QString detectorLocation;
};

void PrintTo(const SearchCase& testCase, std::ostream* out) { *out << testCase.name; }

class DetectorSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(DetectorSearch, GivesTheStatesOfTheLocationLists) {
    const SearchCase& testCase = GetParam();
    Workflow workflow;
    workflow.place("L1", "A");
    workflow.place("L2", "B");
    workflow.place("L3", "A");
    if (testCase.catalogueHasFirmware) workflow.catalog.entries = {{"e1", {{8, Version(1, 2, 0)}}}};
    workflow.machine.startDetectorSearch();
    QSignalSpy changed(&workflow.machine, &Machine::stateChanged);

    for (const auto& locations : testCase.ticks) workflow.tick(locations);

    EXPECT_EQ(statesOf(changed), testCase.changes);
    EXPECT_EQ(workflow.identifier->identified, testCase.identified);
    const ISystemIdentity* identity = workflow.machine.detectorIdentity();
    EXPECT_EQ(identity != nullptr ? identity->serialNumber() : QString(), testCase.detectorSerial);
    if (identity != nullptr) {
        EXPECT_EQ(workflow.machine.detectorLocation(), testCase.detectorLocation);
    }
}

INSTANTIATE_TEST_SUITE_P(
    LocationLists, DetectorSearch,
    testing::Values(
        SearchCase{"NothingOnTheBusChangesNothing", true, {{}, {}}, {}, {}, "", ""},
        SearchCase{"OneDetectorWithFirmwareAwaitsSelection",
                   true,
                   {{"L1"}, {"L1"}},
                   {Machine::AWAIT_FIRMWARE_SELECTION},
                   {"L1"},
                   "A",
                   "L1"},
        SearchCase{"OneDetectorWithoutFirmware", false, {{"L1"}}, {Machine::NO_UPDATES_AVAILABLE}, {"L1"}, "A", "L1"},
        SearchCase{"AnUnidentifiableDeviceIsAskedOnce", true, {{"X"}, {"X"}, {"X"}}, {}, {"X"}, "", ""},
        SearchCase{"TwoSystemsAreMultipleDetectors",
                   true,
                   {{"L1", "L2"}},
                   {Machine::MULTIPLE_DETECTORS_FOUND},
                   {"L1", "L2"},
                   "",
                   ""},
        SearchCase{"TheSameSystemAtTwoLocationsKeepsTheFirst",
                   true,
                   {{"L1", "L3"}},
                   {Machine::AWAIT_FIRMWARE_SELECTION},
                   {"L1", "L3"},
                   "A",
                   "L1"},
        SearchCase{"TheSameSystemAfterAnUnidentifiableDevice",
                   true,
                   {{"X", "L3", "L1"}},
                   {Machine::AWAIT_FIRMWARE_SELECTION},
                   {"X", "L3", "L1"},
                   "A",
                   "L3"},
        SearchCase{"UnpluggingOneOfTwoTakesUpTheOther",
                   true,
                   {{"L1", "L2"}, {"L2"}},
                   {Machine::MULTIPLE_DETECTORS_FOUND, Machine::AWAIT_FIRMWARE_SELECTION},
                   {"L1", "L2", "L2"},
                   "B",
                   "L2"},
        SearchCase{"PluggingASecondIntoNoUpdates",
                   false,
                   {{"L1"}, {"L1", "L2"}},
                   {Machine::NO_UPDATES_AVAILABLE, Machine::MULTIPLE_DETECTORS_FOUND},
                   {"L1", "L1", "L2"},
                   "",
                   ""},
        SearchCase{"UnpluggingTheDetectorSearchesAgain",
                   true,
                   {{"L1"}, {}},
                   {Machine::AWAIT_FIRMWARE_SELECTION, Machine::SEARCHING_FOR_DETECTOR},
                   {"L1"},
                   "",
                   ""},
        SearchCase{"AwaitingSelectionANewLocationKeepsTheDetector",
                   true,
                   {{"L1"}, {"L3"}},
                   {Machine::AWAIT_FIRMWARE_SELECTION},
                   {"L1", "L3"},
                   "A",
                   "L3"},
        SearchCase{"ADifferentOrderIsAChange",
                   true,
                   {{"X", "L1"}, {"L1", "X"}},
                   {Machine::AWAIT_FIRMWARE_SELECTION},
                   {"X", "L1", "L1", "X"},
                   "A",
                   "L1"}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(DetectorSearch, AwaitingSelectionKeepsTheIdentityAndFirmwareList) {
    Workflow workflow;
    workflow.reachSelection();
    const ISystemIdentity* identity = workflow.machine.detectorIdentity();
    workflow.catalog.entries.clear();

    workflow.place("L9", "A");
    workflow.tick({"L9"});

    EXPECT_EQ(workflow.machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    EXPECT_EQ(workflow.machine.detectorIdentity(), identity);
    EXPECT_EQ(workflow.machine.availableFirmware().size(), 1u);
    ASSERT_TRUE(workflow.machine.selectLatestFirmware());
    workflow.tick();
    EXPECT_EQ(workflow.updater->location, "L9");
}

TEST(DetectorSearch, ChangesEmitStepEnteredAndChangedInOrder) {
    Workflow workflow;
    SignalLog log(workflow.machine);
    workflow.catalog.entries = {{"e1", {{8, Version(1, 2, 0)}}}};
    workflow.place("L1", "A");

    workflow.machine.startDetectorSearch();
    workflow.tick({"L1"});

    EXPECT_EQ(log.lines, QStringList({"ok 0", "entered 1", "changed 1", "ok 1", "entered 5", "changed 5"}));
}

TEST(DetectorSearch, NoLocatorFailsWithSystemError) {
    Workflow workflow;
    ScopedRegistry<DetectorLocator> noLocators({});
    workflow.machine.startDetectorSearch();
    SignalLog signalLog(workflow.machine);
    LogCapture log;

    workflow.tick();

    EXPECT_EQ(signalLog.lines, QStringList({"error 1", "entered 11 System Error", "changed 11"}));
    EXPECT_EQ(log.texts(), QStringList({"No locators available in global registry",
                                        "Failed to enter state Failed because: \"System Error\""}));
    EXPECT_TRUE(workflow.identifier->identified.isEmpty());
}

TEST(DetectorSearch, NoIdentifierFailsWithSystemErrorBeforeTheBusIsAsked) {
    Workflow workflow;
    ScopedRegistry<DetectorIdentifier> noIdentifiers({});
    workflow.machine.startDetectorSearch();
    LogCapture log;

    workflow.tick({"L1"});

    EXPECT_EQ(workflow.machine.state(), Machine::FAILED);
    EXPECT_EQ(log.texts(), QStringList({"No identifiers available in global registry",
                                        "Failed to enter state Failed because: \"System Error\""}));
    EXPECT_EQ(workflow.locator->calls, 0);
}

TEST(DetectorSearch, IdentifiersAreAskedInRegistrationOrderAndTheirAnswersMerged) {
    Workflow workflow;
    auto second = QSharedPointer<FakeIdentifier>::create();
    second->detectors.insert("L1", {"A", OSTREL2_MODEL_1});
    second->detectors.insert("L2", {"B", OSTREL2_MODEL_1});
    ScopedRegistry<DetectorIdentifier> identifiers({workflow.identifier, second});
    workflow.place("L1", "A");
    workflow.catalog.entries = {{"e1", {{8, Version(1, 2, 0)}}}};
    workflow.machine.startDetectorSearch();

    workflow.tick({"L1", "L2"});

    // A from both identifiers at L1 is one detector; B from the second at L2 is another.
    EXPECT_EQ(workflow.machine.state(), Machine::MULTIPLE_DETECTORS_FOUND);
    EXPECT_EQ(workflow.identifier->identified, QStringList({"L1", "L2"}));
    EXPECT_EQ(second->identified, QStringList({"L1", "L2"}));
}

// Identification keeps the event loop running; the window's tick and its
// "INSTALL" can arrive before the identifier returns.
TEST(DetectorSearch, ANestedTickReturnsAtOnceAndNothingStartsWhileIdentifying) {
    Workflow workflow;
    workflow.reachSelection();
    workflow.place("L2", "A");
    const int locateCalls = workflow.locator->calls;
    bool selected = true;
    bool selectedByVersions = true;
    workflow.identifier->whileIdentifying = [&](const QString&) {
        selected = workflow.machine.selectLatestFirmware();
        selectedByVersions = workflow.machine.selectFirmware({{8, Version(1, 2, 0)}});
        workflow.machine.poll();
        workflow.machine.poll();
    };
    LogCapture log;

    workflow.tick({"L2"});

    EXPECT_FALSE(selected);
    EXPECT_FALSE(selectedByVersions);
    EXPECT_EQ(workflow.locator->calls, locateCalls + 1);
    EXPECT_EQ(workflow.identifier->identified, QStringList({"L1", "L2"}));
    EXPECT_TRUE(workflow.extractor->extracted.isEmpty());
    EXPECT_EQ(workflow.updater->starts, 0);
    EXPECT_EQ(workflow.machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    EXPECT_TRUE(log.contains("Rejecting selection of latest firmware while a detector is being identified"));

    // once the search has returned, the choice goes through, at the new location
    workflow.identifier->whileIdentifying = nullptr;
    ASSERT_TRUE(workflow.machine.selectLatestFirmware());
    workflow.tick();
    EXPECT_EQ(workflow.machine.state(), Machine::INSTALLING_FIRMWARE);
    EXPECT_EQ(workflow.updater->location, "L2");
}

TEST(DetectorSearch, AResultIsDroppedWhenTheMachineMovedOnWhileIdentifying) {
    Workflow workflow;
    workflow.reachInstallation();
    workflow.updater->report(1);
    ASSERT_EQ(workflow.machine.state(), Machine::CONTINUING_INCOMPLETE_UPDATE);
    const ISystemIdentity* identity = workflow.machine.detectorIdentity();
    workflow.place("L2", "A");
    // the updater that reported incomplete sends a late success meanwhile
    workflow.identifier->whileIdentifying = [&](const QString&) { workflow.updater->report(0); };

    workflow.tick({"L2"});

    EXPECT_EQ(workflow.machine.state(), Machine::SUCCEEDED);
    EXPECT_EQ(workflow.machine.detectorIdentity(), identity);
    EXPECT_EQ(workflow.machine.detectorLocation(), "L1");
    EXPECT_EQ(workflow.updater->starts, 1);
}

TEST(DetectorSearch, ARestartByTheWindowWhileIdentifyingKeepsTheResult) {
    Workflow workflow;
    workflow.catalog.entries = {{"e1", {{8, Version(1, 2, 0)}}}};
    workflow.place("L1", "A");
    workflow.place("L2", "B");
    workflow.machine.startDetectorSearch();
    workflow.tick({"L1", "L2"});
    ASSERT_EQ(workflow.machine.state(), Machine::MULTIPLE_DETECTORS_FOUND);
    workflow.identifier->whileIdentifying = [&](const QString&) { workflow.machine.startDetectorSearch(); };

    workflow.tick({"L2"});

    EXPECT_EQ(workflow.machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    EXPECT_EQ(workflow.machine.detectorIdentity()->serialNumber(), "B");
}

TEST(StartDetectorSearch, FromFailedIdentifiesTheSameDetectorAgain) {
    Workflow workflow;
    workflow.reachSelection();
    ScopedRegistry<FirmwareImageExtractor> noExtractors({});
    workflow.machine.selectLatestFirmware();
    workflow.tick();
    ASSERT_EQ(workflow.machine.state(), Machine::FAILED);

    workflow.machine.startDetectorSearch();
    workflow.tick({"L1"});

    EXPECT_EQ(workflow.identifier->identified, QStringList({"L1", "L1"}));
    EXPECT_EQ(workflow.machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
}

TEST(StartDetectorSearch, FromNoUpdatesWaitsForAChangeOfTheLocations) {
    Workflow workflow;
    workflow.place("L1", "A");
    workflow.machine.startDetectorSearch();
    workflow.tick({"L1"});
    ASSERT_EQ(workflow.machine.state(), Machine::NO_UPDATES_AVAILABLE);

    workflow.machine.startDetectorSearch();
    workflow.tick({"L1"});

    EXPECT_EQ(workflow.machine.state(), Machine::SEARCHING_FOR_DETECTOR);
    EXPECT_EQ(workflow.identifier->identified, QStringList({"L1"}));
}

TEST(StartDetectorSearch, DoesNothingWhileAwaitingInstallingOrAfterSuccess) {
    Workflow workflow;
    SignalLog log(workflow.machine);
    workflow.reachSelection();
    const int emitted = log.lines.size();
    workflow.machine.startDetectorSearch();
    EXPECT_EQ(log.lines.size(), emitted);

    workflow.machine.selectLatestFirmware();
    workflow.tick();
    ASSERT_EQ(workflow.machine.state(), Machine::INSTALLING_FIRMWARE);
    workflow.machine.startDetectorSearch();
    EXPECT_EQ(workflow.machine.state(), Machine::INSTALLING_FIRMWARE);

    workflow.updater->report(0);
    ASSERT_EQ(workflow.machine.state(), Machine::SUCCEEDED);
    workflow.machine.startDetectorSearch();
    workflow.tick({});
    EXPECT_EQ(workflow.machine.state(), Machine::SUCCEEDED);
}

TEST(Readiness, TheLastMatchingCheckerAnswersAndNoneKeepsTheStatus) {
    Workflow workflow;
    auto first = QSharedPointer<FixedReadinessChecker>::create(OSTREL2_MODEL_1, 1);
    auto other = QSharedPointer<FixedReadinessChecker>::create(OSTREL2_MODEL_2, 2);
    auto last = QSharedPointer<FixedReadinessChecker>::create(OSTREL2_MODEL_1, 3);
    ScopedRegistry<DetectorReadinessChecker> checkers({first, other, last});
    workflow.place("L1", "A");
    workflow.place("L2", "B", OSTREL2_CORRAN);
    workflow.machine.startDetectorSearch();

    workflow.tick({"L1"});
    EXPECT_EQ(workflow.machine.readinessStatus(), 3);
    EXPECT_EQ(first->askedAt, QStringList({"L1"}));
    EXPECT_TRUE(other->askedAt.isEmpty());

    workflow.tick({"L2"});
    EXPECT_EQ(workflow.machine.readinessStatus(), 3);
}

TEST(Readiness, NoCheckerIsADebugLineAndTheSearchGoesOn) {
    Workflow workflow;
    workflow.place("L1", "A");
    workflow.machine.startDetectorSearch();
    LogCapture log;

    workflow.tick({"L1"});

    EXPECT_EQ(log.texts(), QStringList({"No detector readiness checker available in global registry"}));
    EXPECT_EQ(workflow.machine.state(), Machine::NO_UPDATES_AVAILABLE);
    EXPECT_EQ(workflow.machine.readinessStatus(), 0);
}

}  // namespace
}  // namespace kelo::test
