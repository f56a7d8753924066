/*
 * Tests how FirmwareUpdateStateMachine searches for a detector. A StateMachineRig places fake
 * systems at bus locations and ticks the machine with the location lists it should see. It records
 * what its fake locator, identifier, extractor and updater were asked. State changes are read from
 * a QSignalSpy on stateChanged or from SignalLog lines, and log output from LogCapture.
 * ScopedRegistry swaps a registry for one test, to take away a locator, identifier, extractor or
 * readiness checker, or to add more. Several tests set whileIdentifying to call into the machine
 * during identification, checking that nested calls are refused or returned from and that late
 * results are handled.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "fixtures/LogCapture.h"
#include "fixtures/StateMachineRig.h"

namespace kelo::test {
namespace {

using Machine = FirmwareUpdateStateMachine;

// Takes the first argument of each recorded emission as a State, in emission order; a spy that saw
// nothing gives an empty list, which is what the cases with no change compare against.
QList<Machine::State> statesOf(const QSignalSpy& spy) {
    QList<Machine::State> states;
    for (const auto& arguments : spy) states.append(arguments.at(0).value<Machine::State>());
    return states;
}

// Covers every value from 0 to 11, plus the first value past FAILED (12) and the largest unsigned
// value, so a state added without its own names fails here instead of falling through to the
// invalid texts.
TEST(StateNames, EachStateHasItsIdentifierAndDisplayNameAndOtherValuesAreInvalid) {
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
        // Streaming row.value names the failing value in the message, since all invalid rows share
        // their expected strings.
        EXPECT_STREQ(Machine::stateIdentifier(row.value), row.identifier) << row.value;
        EXPECT_STREQ(Machine::stateDisplayName(row.value), row.displayName) << row.value;
    }
}

TEST(AvailableFirmware, TravelsInAVariantUnderItsName) {
    StateMachineRig rig;
    // QMetaType::type gives 0 for an unregistered name, so this fails unless the type is
    // registered under this fully qualified name once a rig exists.
    EXPECT_NE(QMetaType::type("kelo::FirmwareUpdateStateMachine::AvailableFirmware"), 0);
    // A default-built value stands for no firmware: no versions, no download, and a size of -1.
    const Machine::AvailableFirmware none;
    EXPECT_TRUE(none.versions.isEmpty());
    EXPECT_FALSE(none.requiresDownload);
    EXPECT_EQ(none.downloadSize, -1);

    Machine::AvailableFirmware firmware;
    firmware.versions = {{8, Version(1, 2, 3)}};
    // The round trip through QVariant needs the type to be registered and to have operator==,
    // which EXPECT_EQ uses.
    const QVariant stored = QVariant::fromValue(firmware);
    EXPECT_EQ(stored.value<Machine::AvailableFirmware>(), firmware);
}

// A sequence of bus contents, one per tick after startDetectorSearch, with the
// detectors at the locations "L1" (system A), "L2" (system B), "L3" (system A
// again) and "X" (nothing identifiable).
struct SearchCase {
    const char* name;
    // When true, the catalogue holds entry e1 with component 8 at version 1.2.0, so an identified
    // system leads to AWAIT_FIRMWARE_SELECTION; when false it leads to NO_UPDATES_AVAILABLE.
    bool catalogueHasFirmware;
    // Each inner list is what the bus holds on one tick; an empty list is a bus with nothing on
    // it.
    QVector<QStringList> ticks;
    QList<Machine::State> changes;  // stateChanged after the start of the search
    QStringList identified;         // locations given to the identifier, in order
    QString detectorSerial;         // of detectorIdentity at the end; empty when none
    QString detectorLocation;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const SearchCase& testCase, std::ostream* out) { *out << testCase.name; }

class DetectorSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(DetectorSearch, GivesTheStatesOfTheLocationLists) {
    const SearchCase& testCase = GetParam();
    StateMachineRig rig;
    rig.place("L1", "A");
    rig.place("L2", "B");
    rig.place("L3", "A");
    if (testCase.catalogueHasFirmware) rig.catalog.entries = {{"e1", {{8, Version(1, 2, 0)}}}};
    rig.machine.startDetectorSearch();
    // The spy is attached only after startDetectorSearch, so whatever the start itself emits is
    // not recorded and changes holds only what the ticks cause.
    QSignalSpy changed(&rig.machine, &Machine::stateChanged);

    for (const auto& locations : testCase.ticks) rig.tick(locations);

    EXPECT_EQ(statesOf(changed), testCase.changes);
    EXPECT_EQ(rig.identifier->identified, testCase.identified);
    const ISystemIdentity* identity = rig.machine.detectorIdentity();
    EXPECT_EQ(identity != nullptr ? identity->serialNumber() : QString(), testCase.detectorSerial);
    // Location is only compared while a detector is held.
    if (identity != nullptr) {
        EXPECT_EQ(rig.machine.detectorLocation(), testCase.detectorLocation);
    }
}

// Worked cases: in AnUnidentifiableDeviceIsAskedOnce the list {X} repeats, so X is identified only
// on the first tick. In ADifferentOrderIsAChange {X, L1} then {L1, X} counts as a new list, giving
// four identifications, yet the same system A at L1 raises no second change. In
// UnpluggingOneOfTwoTakesUpTheOther, {L1, L2} finds systems A and B, so MULTIPLE_DETECTORS_FOUND;
// the next list {L2} is identified again, which gives the third entry, and B is taken.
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
    StateMachineRig rig;
    rig.reachSelection();
    const ISystemIdentity* identity = rig.machine.detectorIdentity();
    // With the catalogue emptied, a fresh lookup would find nothing, so a list of size 1 below
    // shows the earlier firmware list is kept.
    rig.catalog.entries.clear();

    rig.place("L9", "A");
    rig.tick({"L9"});

    EXPECT_EQ(rig.machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    EXPECT_EQ(rig.machine.detectorIdentity(), identity);
    EXPECT_EQ(rig.machine.availableFirmware().size(), 1u);
    ASSERT_TRUE(rig.machine.selectLatestFirmware());
    rig.tick();
    // The install goes to the new location L9, not the one where the detector was first found.
    EXPECT_EQ(rig.updater->location, "L9");
}

TEST(DetectorSearch, ChangesEmitStepEnteredAndChangedInOrder) {
    StateMachineRig rig;
    SignalLog log(rig.machine);
    rig.catalog.entries = {{"e1", {{8, Version(1, 2, 0)}}}};
    rig.place("L1", "A");

    rig.machine.startDetectorSearch();
    rig.tick({"L1"});

    // Numbers are state values from the table above: 1 is SEARCHING_FOR_DETECTOR and 5 is
    // AWAIT_FIRMWARE_SELECTION. For each step, "entered" comes before "changed".
    EXPECT_EQ(log.lines, QStringList({"ok 0", "entered 1", "changed 1", "ok 1", "entered 5", "changed 5"}));
}

TEST(DetectorSearch, NoLocatorFailsWithSystemError) {
    StateMachineRig rig;
    ScopedRegistry<DetectorLocator> noLocators({});
    rig.machine.startDetectorSearch();
    // The signal log starts after the start of the search, so it holds only what the tick emits.
    SignalLog signalLog(rig.machine);
    LogCapture log;

    rig.tick();

    // 11 is FAILED; the error signal comes first, and the entered line carries the reason "System
    // Error".
    EXPECT_EQ(signalLog.lines, QStringList({"error 1", "entered 11 System Error", "changed 11"}));
    EXPECT_EQ(log.texts(), QStringList({"No locators available in global registry",
                                        "Failed to enter state Failed because: \"System Error\""}));
    EXPECT_TRUE(rig.identifier->identified.isEmpty());
}

// A zero locator call count below shows the missing identifier is caught before the bus is ever
// located.
TEST(DetectorSearch, NoIdentifierFailsWithSystemErrorBeforeTheBusIsAsked) {
    StateMachineRig rig;
    ScopedRegistry<DetectorIdentifier> noIdentifiers({});
    rig.machine.startDetectorSearch();
    LogCapture log;

    rig.tick({"L1"});

    EXPECT_EQ(rig.machine.state(), Machine::FAILED);
    EXPECT_EQ(log.texts(), QStringList({"No identifiers available in global registry",
                                        "Failed to enter state Failed because: \"System Error\""}));
    EXPECT_EQ(rig.locator->calls, 0);
}

TEST(DetectorSearch, IdentifiersAreAskedInRegistrationOrderAndTheirAnswersMerged) {
    StateMachineRig rig;
    auto second = QSharedPointer<FakeIdentifier>::create();
    second->detectors.insert("L1", {"A", OSTREL2_MODEL_1});
    second->detectors.insert("L2", {"B", OSTREL2_MODEL_1});
    // The rig's own identifier is registered first, so it is asked before the second one for each
    // location.
    ScopedRegistry<DetectorIdentifier> identifiers({rig.identifier, second});
    rig.place("L1", "A");
    rig.catalog.entries = {{"e1", {{8, Version(1, 2, 0)}}}};
    rig.machine.startDetectorSearch();

    rig.tick({"L1", "L2"});

    // A from both identifiers at L1 is one detector; B from the second at L2 is another.
    EXPECT_EQ(rig.machine.state(), Machine::MULTIPLE_DETECTORS_FOUND);
    EXPECT_EQ(rig.identifier->identified, QStringList({"L1", "L2"}));
    EXPECT_EQ(second->identified, QStringList({"L1", "L2"}));
}

// Identification keeps the event loop running; the window's tick and its
// "INSTALL" can arrive before the identifier returns.
TEST(DetectorSearch, ANestedTickReturnsAtOnceAndNothingStartsWhileIdentifying) {
    StateMachineRig rig;
    rig.reachSelection();
    rig.place("L2", "A");
    const int locateCalls = rig.locator->calls;
    bool selected = true;
    bool selectedByVersions = true;
    // Runs while the outer tick identifies L2. Both kinds of selection must be refused, and the
    // two nested polls must return at once: a locator count of only one more than before shows
    // they never located the bus.
    rig.identifier->whileIdentifying = [&](const QString&) {
        selected = rig.machine.selectLatestFirmware();
        selectedByVersions = rig.machine.selectFirmware({{8, Version(1, 2, 0)}});
        rig.machine.poll();
        rig.machine.poll();
    };
    LogCapture log;

    rig.tick({"L2"});

    EXPECT_FALSE(selected);
    EXPECT_FALSE(selectedByVersions);
    EXPECT_EQ(rig.locator->calls, locateCalls + 1);
    // L1 comes from reachSelection and L2 from this tick; the nested polls added nothing.
    EXPECT_EQ(rig.identifier->identified, QStringList({"L1", "L2"}));
    EXPECT_TRUE(rig.extractor->extracted.isEmpty());
    EXPECT_EQ(rig.updater->starts, 0);
    EXPECT_EQ(rig.machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    EXPECT_TRUE(log.contains("Rejecting selection of latest firmware while a detector is being identified"));

    // once the search has returned, the choice goes through, at the new location
    rig.identifier->whileIdentifying = nullptr;
    // With the hook cleared, the same selection is accepted, and the install targets L2, the
    // location the search returned.
    ASSERT_TRUE(rig.machine.selectLatestFirmware());
    rig.tick();
    EXPECT_EQ(rig.machine.state(), Machine::INSTALLING_FIRMWARE);
    EXPECT_EQ(rig.updater->location, "L2");
}

TEST(DetectorSearch, AResultIsDroppedWhenTheMachineMovedOnWhileIdentifying) {
    StateMachineRig rig;
    rig.reachInstallation();
    // Report code 1 leaves the update incomplete, which the assertion checks as
    // CONTINUING_INCOMPLETE_UPDATE.
    rig.updater->report(1);
    ASSERT_EQ(rig.machine.state(), Machine::CONTINUING_INCOMPLETE_UPDATE);
    const ISystemIdentity* identity = rig.machine.detectorIdentity();
    rig.place("L2", "A");
    // the updater that reported incomplete sends a late success meanwhile
    rig.identifier->whileIdentifying = [&](const QString&) { rig.updater->report(0); };

    // During identification the late success moves the machine to SUCCEEDED. The search's result
    // for L2 is then dropped: identity and location stay at L1, and the updater is not started a
    // second time.
    rig.tick({"L2"});

    EXPECT_EQ(rig.machine.state(), Machine::SUCCEEDED);
    EXPECT_EQ(rig.machine.detectorIdentity(), identity);
    EXPECT_EQ(rig.machine.detectorLocation(), "L1");
    EXPECT_EQ(rig.updater->starts, 1);
}

TEST(DetectorSearch, ARestartByTheWindowWhileIdentifyingKeepsTheResult) {
    StateMachineRig rig;
    rig.catalog.entries = {{"e1", {{8, Version(1, 2, 0)}}}};
    rig.place("L1", "A");
    rig.place("L2", "B");
    rig.machine.startDetectorSearch();
    rig.tick({"L1", "L2"});
    ASSERT_EQ(rig.machine.state(), Machine::MULTIPLE_DETECTORS_FOUND);
    // Restarts the search from inside identification of the tick {L2}; the result still counts, so
    // the machine ends holding B.
    rig.identifier->whileIdentifying = [&](const QString&) { rig.machine.startDetectorSearch(); };

    rig.tick({"L2"});

    EXPECT_EQ(rig.machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    EXPECT_EQ(rig.machine.detectorIdentity()->serialNumber(), "B");
}

TEST(StartDetectorSearch, FromFailedIdentifiesTheSameDetectorAgain) {
    StateMachineRig rig;
    rig.reachSelection();
    // With no extractor registered, the chosen install fails, putting the machine in FAILED.
    ScopedRegistry<FirmwareImageExtractor> noExtractors({});
    rig.machine.selectLatestFirmware();
    rig.tick();
    ASSERT_EQ(rig.machine.state(), Machine::FAILED);

    rig.machine.startDetectorSearch();
    rig.tick({"L1"});

    // Restarting from FAILED identifies L1 again even though the bus list {L1} is unchanged.
    EXPECT_EQ(rig.identifier->identified, QStringList({"L1", "L1"}));
    EXPECT_EQ(rig.machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
}

TEST(StartDetectorSearch, FromNoUpdatesWaitsForAChangeOfTheLocations) {
    StateMachineRig rig;
    rig.place("L1", "A");
    rig.machine.startDetectorSearch();
    rig.tick({"L1"});
    ASSERT_EQ(rig.machine.state(), Machine::NO_UPDATES_AVAILABLE);

    rig.machine.startDetectorSearch();
    // Unlike FAILED, a restart from NO_UPDATES_AVAILABLE with the same list {L1} only searches: L1
    // is not identified again and no detector is taken.
    rig.tick({"L1"});

    EXPECT_EQ(rig.machine.state(), Machine::SEARCHING_FOR_DETECTOR);
    EXPECT_EQ(rig.identifier->identified, QStringList({"L1"}));
}

TEST(StartDetectorSearch, DoesNothingWhileAwaitingInstallingOrAfterSuccess) {
    StateMachineRig rig;
    SignalLog log(rig.machine);
    rig.reachSelection();
    // Counts lines so far, so any signal emitted by the ignored start in AWAIT_FIRMWARE_SELECTION
    // would show as growth.
    const int emitted = log.lines.size();
    rig.machine.startDetectorSearch();
    EXPECT_EQ(log.lines.size(), emitted);

    rig.machine.selectLatestFirmware();
    rig.tick();
    ASSERT_EQ(rig.machine.state(), Machine::INSTALLING_FIRMWARE);
    rig.machine.startDetectorSearch();
    EXPECT_EQ(rig.machine.state(), Machine::INSTALLING_FIRMWARE);

    rig.updater->report(0);
    ASSERT_EQ(rig.machine.state(), Machine::SUCCEEDED);
    rig.machine.startDetectorSearch();
    // Even a tick with an empty bus after the ignored start leaves SUCCEEDED in place.
    rig.tick({});
    EXPECT_EQ(rig.machine.state(), Machine::SUCCEEDED);
}

TEST(Readiness, TheLastMatchingCheckerAnswersAndNoneKeepsTheStatus) {
    StateMachineRig rig;
    // Each checker is built from the status it answers and the model it matches. first and last
    // match model 1, the model the detector at L1 has here, since first is asked there; other
    // matches model 2 and is never asked.
    auto first = QSharedPointer<FakeReadinessChecker>::create(1, OSTREL2_MODEL_1);
    auto other = QSharedPointer<FakeReadinessChecker>::create(2, OSTREL2_MODEL_2);
    auto last = QSharedPointer<FakeReadinessChecker>::create(3, OSTREL2_MODEL_1);
    ScopedRegistry<DetectorReadinessChecker> checkers({first, other, last});
    rig.place("L1", "A");
    rig.place("L2", "B", OSTREL2_CORRAN);
    rig.machine.startDetectorSearch();

    rig.tick({"L1"});
    // Both matching checkers are asked, first included, and the later one's answer, 3, is kept.
    EXPECT_EQ(rig.machine.readinessStatus(), 3);
    EXPECT_EQ(first->askedAt, QStringList({"L1"}));
    EXPECT_TRUE(other->askedAt.isEmpty());

    rig.tick({"L2"});
    // No checker matches the OSTREL2_CORRAN detector at L2, so the earlier status 3 stays.
    EXPECT_EQ(rig.machine.readinessStatus(), 3);
}

TEST(Readiness, NoCheckerIsADebugLineAndTheSearchGoesOn) {
    StateMachineRig rig;
    rig.place("L1", "A");
    rig.machine.startDetectorSearch();
    // The capture starts after the search begins, so it holds only the tick's lines.
    LogCapture log;

    rig.tick({"L1"});

    EXPECT_EQ(log.texts(), QStringList({"No detector readiness checker available in global registry"}));
    EXPECT_EQ(rig.machine.state(), Machine::NO_UPDATES_AVAILABLE);
    // With no checker, the status stays 0 and the search still reaches NO_UPDATES_AVAILABLE,
    // because the catalogue is empty.
    EXPECT_EQ(rig.machine.readinessStatus(), 0);
}

}  // namespace
}  // namespace kelo::test
