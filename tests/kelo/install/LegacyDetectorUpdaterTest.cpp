// The dormant single-processor path: which updates the legacy updater takes,
// that it reports nothing for one it refuses, and that a start it accepts
// ends in one report that reaches a caller who connects after the start.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "InstallationTest.h"
#include "UpdaterRecorder.h"
#include "fixtures/LogCapture.h"
#include "kelo/catalogue/HcuAndTalvikSystemUpdate.h"
#include "kelo/catalogue/LegacySystemUpdate.h"
#include "kelo/install/LegacyZephonHcuDetectorUpdater.h"
#include "kelo/install/ZephonHcuDetectorUpdater.h"
#include "kelo/services/HcuAndTalvikSystemIdentity.h"
#include "kelo/services/LegacySystemIdentity.h"

namespace kelo {
namespace {

using test::UpdaterRecorder;
using vesk::zephon::ProductTypeId;

// The integer form of KORVEX600, the type both legacy updaters here are built for. An identity of
// KORVEX800 is refused, and a detector found as KORVEX800 after the put does not end in success.
constexpr int LEGACY_TYPE = static_cast<int>(DetectorType::KORVEX600);
// The tests count this text in the captured log to see whether a start found no single usable
// target.
const QString BOTH_OR_NEITHER = "Either both Software versions are invalid or present which is not acceptable";

// Only the serial number varies between tests; every part built here runs software 1.0.0.
HcuComponentIdentity controlPod(const QString& serialNumber) {
    HcuComponentIdentity part;
    part.serialNumber = serialNumber;
    part.softwareVersion = Version{1, 0, 0};
    return part;
}

// The type defaults to KORVEX600, so it matches LEGACY_TYPE unless a test asks for another. The
// other arguments are fixed: no third part, false, serial "LGC-0001", 0 and an empty map.
LegacySystemIdentity legacyIdentity(std::optional<HcuComponentIdentity> first,
                                    std::optional<HcuComponentIdentity> second,
                                    DetectorType type = DetectorType::KORVEX600) {
    return LegacySystemIdentity(std::move(first), std::move(second), std::nullopt, type, false,
                                QStringLiteral("LGC-0001"), 0, {});
}

// A candidate maps a part key (0 or 1) to a version, and a default-constructed Version counts as
// empty. A key comes back only when exactly one version is non-empty. For example, {0: 1.2.3, 1:
// empty} gives key 0, while two non-empty versions or none give no key.
TEST(LegacyDetectorUpdaterTest, ExactlyOneUsableCandidateNamesTheTarget) {
    struct Case {
        const char* name;
        ComponentVersionMap candidates;
        std::optional<int> key;
    };
    const Case cases[] = {
        {"the first, with an empty second", {{0, Version{1, 2, 3}}, {1, Version{}}}, 0},
        {"the second alone", {{1, Version{1, 2, 3}}}, 1},
        {"both usable", {{0, Version{1, 2, 3}}, {1, Version{4, 5, 6}}}, std::nullopt},
        {"none at all", {}, std::nullopt},
        {"only empty versions", {{0, Version{}}, {1, Version{}}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture made per case, so the count below sees only this case's call to targetKey.
        test::LogCapture log;
        EXPECT_EQ(ZephonHcuDetectorUpdater::targetKey(c.candidates), c.key);
        // Each case without a key must log the warning exactly once; a case with a key must log
        // nothing.
        EXPECT_EQ(log.count(BOTH_OR_NEITHER), c.key ? 0 : 1);
    }
}

// A legacy updater for the first-generation bootloader and control box product types, with no
// detector behind it. Each test has a 2048-byte firmware file in its own temporary folder.
class LegacyUpdaterTest : public ::testing::Test {
protected:
    LegacyUpdaterTest() {
        // The firmware path lives in this folder, so a folder that could not be made would leave
        // every test without its file.
        EXPECT_TRUE(folder_.isValid());
        firmwarePath_ = folder_.filePath("firmware.bin");
        test::writeFile(firmwarePath_, test::imageBytes(2048, 5));
    }

    // Starts an update and checks that it was refused without a single report.
    void expectRefused(const ISystemIdentity& identity, const ISystemUpdate& update) {
        // The recorder connects before the start, so it would see a report sent from inside
        // startUpdate as well as a later one.
        UpdaterRecorder recorder(updater_);
        // The refusal is read from the false return value; the location string is never looked up
        // by these tests.
        EXPECT_FALSE(updater_.startUpdate(identity, QStringLiteral("HID::0xf1d0::0x10a7::/dev/hidraw9"), update));
        // Gives any report queued by the start a chance to arrive, so the empty vectors below show
        // that none was sent.
        test::runEventsFor(50);
        EXPECT_TRUE(recorder.progress.empty());
        EXPECT_TRUE(recorder.statuses.empty());
    }

    // Declared before updater_, so members are built in that order and anything logged while the
    // updater is built is captured as well.
    test::LogCapture log_;
    QTemporaryDir folder_;
    QString firmwarePath_;
    LegacyZephonHcuDetectorUpdater updater_{LEGACY_TYPE, ProductTypeId::OSTREL_BOOTLOADER,
                                            ProductTypeId::OSTREL_CONTROL_BOX, {}, 10000, true};
};

// Three mismatches: an identity of another detector type, an identity of the combined class rather
// than LegacySystemIdentity, and an update of the combined kind. None of these refusals logs
// anything.
TEST_F(LegacyUpdaterTest, AnotherTypeIdentityOrUpdateKindIsRefusedSilently) {
    const LegacySystemUpdate update(firmwarePath_, 0, {{0, Version{2, 0, 0}}}, {});
    const HcuAndTalvikSystemUpdate combined(Version{2, 0, 0}, Version{1, 0, 0});
    // Right type and right part, but the wrong identity class.
    const HcuAndTalvikSystemIdentity otherKind(std::nullopt, controlPod("LGC-0001"), DetectorType::KORVEX600);

    expectRefused(legacyIdentity(controlPod("LGC-0001"), std::nullopt, DetectorType::KORVEX800), update);
    expectRefused(otherKind, update);
    expectRefused(legacyIdentity(controlPod("LGC-0001"), std::nullopt), combined);
    EXPECT_TRUE(log_.texts().isEmpty());
}

// The test expects the warning twice over the two refusals. One update names only the second part,
// which the identity lacks; the other names two usable candidates, so there is no single target.
TEST_F(LegacyUpdaterTest, AMissingPartOrNoSingleTargetIsRefusedWithTheWarning) {
    const LegacySystemUpdate second(firmwarePath_, 0, {{1, Version{2, 0, 0}}}, {});
    const LegacySystemUpdate both(firmwarePath_, 0, {{0, Version{2, 0, 0}}, {1, Version{2, 0, 1}}}, {});

    // the second candidate updates the second part, which this identity lacks
    expectRefused(legacyIdentity(controlPod("LGC-0001"), std::nullopt), second);
    // Both parts are present here, so the refusal comes from the two candidates alone.
    expectRefused(legacyIdentity(controlPod("LGC-0001"), controlPod("LGC-0001")), both);
    EXPECT_EQ(log_.count(BOTH_OR_NEITHER), 2);
}

// The path names a file that is never written in the folder.
TEST_F(LegacyUpdaterTest, AMissingFirmwareFileIsRefusedBeforeAnythingIsReported) {
    const QString missing = folder_.filePath("gone.bin");
    const LegacySystemUpdate update(missing, 0, {{0, Version{2, 0, 0}}}, {});

    expectRefused(legacyIdentity(controlPod("LGC-0001"), std::nullopt), update);
    // Only warnings are searched. The quotes around the path are part of the expected text.
    EXPECT_TRUE(log_.texts(QtWarningMsg)
                    .contains("Caught request to perform update with non-existant firmware: \"" + missing + "\""));
}

// The worker gets an empty std::function as the first of its three callbacks and no-ops for the
// others, and must throw std::invalid_argument instead of starting.
TEST_F(LegacyUpdaterTest, TheWorkerRefusesEmptyCallbacks) {
    ZephonHcuDetectorUpdater worker(ProductTypeId::OSTREL_BOOTLOADER, ProductTypeId::OSTREL_CONTROL_BOX, {}, 10000);
    const LegacySystemUpdate update(firmwarePath_, 0, {{0, Version{2, 0, 0}}}, {});
    EXPECT_THROW(worker.startUpdate(controlPod("LGC-0001"), QString(), update, {}, [](const QString&) {}, [] {}),
                 std::invalid_argument);
}

// startUpdate still returns true when the put fails inside it. The report must therefore wait for
// the event loop, or a recorder connected after the start would miss it.
TEST_F(LegacyUpdaterTest, AFailureAtOnceStillReachesACallerThatConnectsAfterTheStart) {
    const LegacySystemUpdate update(firmwarePath_, 0, {{0, Version{2, 0, 0}}}, {});
    const LegacySystemIdentity identity = legacyIdentity(controlPod("LGC-0001"), std::nullopt);

    // no connection can be made at this location: the put fails inside the start
    ASSERT_TRUE(updater_.startUpdate(identity, QStringLiteral("NOWHERE::1"), update));
    // Connected only after the start returned, on purpose.
    UpdaterRecorder recorder(updater_);
    ASSERT_TRUE(recorder.waitForFinished());
    // Runs events a while longer, so a second report would appear in statuses.
    test::runEventsFor(50);

    // Exactly one report, and it is a failure.
    EXPECT_EQ(recorder.statuses, std::vector<UpdaterStatus>{UpdaterStatus::FAILURE});
    // The progress pairs go from (false, 0) to (false, 100) with nothing in between.
    EXPECT_EQ(recorder.progress, (std::vector<std::pair<bool, int>>{{false, 0}, {false, 100}}));
}

// Identifies the simulated detector as a legacy system of a scripted type:
// the pod's part and serial number as the Ostrel2 identifier reads them.
class LegacyIdentifier : public DetectorIdentifier {
public:
    // Reuses the Ostrel2 identifier's reading of the bus. It repackages the pod part and serial
    // number as a legacy identity of reportedType and gives nullptr for any other kind of
    // identity.
    std::unique_ptr<ISystemIdentity> identify(const QString& location) override {
        const std::unique_ptr<ISystemIdentity> found = Ostrel2DetectorIdentifier(std::nullopt).identify(location);
        const auto* combined = dynamic_cast<const HcuAndTalvikSystemIdentity*>(found.get());
        if (combined == nullptr) return nullptr;
        return std::make_unique<LegacySystemIdentity>(combined->hcu, std::nullopt, std::nullopt, reportedType, false,
                                                      combined->serialNumber(), 0, ComponentVersionMap{});
    }
    // Tests change this between the identity made before the start and the one the updater finds
    // afterwards, which scripts a change of type.
    DetectorType reportedType = DetectorType::KORVEX600;
};

// One row of the parameterised outcome test.
struct Outcome {
    const char* name;
    // Copied into the starting identity's extraFlag.
    bool speculativeStart;
    // The type the identifier reports for every identification after the start.
    DetectorType typeAfterwards;
    UpdaterStatus status;
    const char* debugLine;  // empty: none expected
};

// Puts the legacy updater on the simulated detector of InstallationTest, with the Ostrel2 product
// types and the family settings table, so that a downgrade can need a settings store.
class LegacyUpdateOutcomeTest : public test::InstallationTest, public ::testing::WithParamInterface<Outcome> {
protected:
    LegacyUpdateOutcomeTest()
        : legacyIdentifiers_({QSharedPointer<DetectorIdentifier>(identifier_)}) {
        EXPECT_TRUE(folder_.isValid());
    }

    // Declared before legacyIdentifiers_ so it already exists when that registry is built from it;
    // members are built in declaration order.
    QSharedPointer<LegacyIdentifier> identifier_{new LegacyIdentifier};
    test::ScopedRegistry<DetectorIdentifier> legacyIdentifiers_;
    QTemporaryDir folder_;
    LegacyZephonHcuDetectorUpdater legacyUpdater_{LEGACY_TYPE,
                                                  ProductTypeId::OSTREL_2_BOOTLOADER,
                                                  ProductTypeId::OSTREL_2_CONTROL_POD,
                                                  test::familySettingsTable(),
                                                  10000,
                                                  true};
};

// The firmware is 2058 bytes, two full 1024-byte chunks and a short one.
TEST_P(LegacyUpdateOutcomeTest, TheDetectorFoundAfterThePutDecides) {
    const Outcome outcome = GetParam();
    const test::SimBytes firmware = test::imageBytes(2 * 1024 + 10, 7);
    const QString firmwarePath = folder_.filePath("legacy.bin");
    test::writeFile(firmwarePath, firmware);
    const LegacySystemUpdate update(firmwarePath, 0, {{0, Version{2, 0, 0}}}, {});
    // Identified while reportedType still holds the KORVEX600 default, so the starting identity
    // matches the updater's type.
    const std::unique_ptr<ISystemIdentity> found = identifier_->identify(location());
    ASSERT_TRUE(found);
    // A copy, so extraFlag can be set. The cast holds because LegacyIdentifier returns only
    // LegacySystemIdentity.
    auto before = static_cast<const LegacySystemIdentity&>(*found);
    before.extraFlag = outcome.speculativeStart;
    // Set only after the starting identity exists, so it affects only the identifications after
    // the start.
    identifier_->reportedType = outcome.typeAfterwards;
    UpdaterRecorder recorder(legacyUpdater_);

    ASSERT_TRUE(legacyUpdater_.startUpdate(before, location(), update));
    ASSERT_TRUE(recorder.waitForFinished());
    test::runEventsFor(100);

    // The status depends on the row, yet the firmware below arrives complete in every row: the
    // decision is made after the put.
    EXPECT_EQ(recorder.statuses, std::vector<UpdaterStatus>{outcome.status});
    ASSERT_FALSE(recorder.progress.empty());
    EXPECT_EQ(recorder.progress.front(), std::make_pair(false, 0));
    EXPECT_TRUE(recorder.everyFinishedAfterIndeterminateHundred());
    EXPECT_EQ(received(detector_->podBootloader(), test::simfile::CONTROL_POD), firmware);
    // A row with an empty debug line checks no log text.
    if (*outcome.debugLine != '\0') {
        EXPECT_TRUE(log_.texts(QtDebugMsg).contains(outcome.debugLine));
    }
}

using LegacyDowngradeTest = LegacyUpdateOutcomeTest;

// The version goes from 1.77.3 (level 2 in the family table) down to 1.76.9 (level 1), so the
// record must be stored first. The pod declines, so the update fails before the bootloader
// receives any byte.
TEST_F(LegacyDowngradeTest, ADeclinedSettingsStoreStopsBeforeTheFirmwareIsPut) {
    // Level 2 in the family settings table.
    reportPodVersion(Version{1, 77, 3});
    detector_->podApplication().identity.settingsStoreSupported = false;
    const QString firmwarePath = folder_.filePath("legacy.bin");
    test::writeFile(firmwarePath, test::imageBytes(1024, 8));
    const LegacySystemUpdate update(firmwarePath, 0, {{0, Version{1, 76, 9}}}, {});
    const std::unique_ptr<ISystemIdentity> before = identifier_->identify(location());
    ASSERT_TRUE(before);
    UpdaterRecorder recorder(legacyUpdater_);

    ASSERT_TRUE(legacyUpdater_.startUpdate(*before, location(), update));
    ASSERT_TRUE(recorder.waitForFinished());

    EXPECT_EQ(recorder.statuses, std::vector<UpdaterStatus>{UpdaterStatus::FAILURE});
    EXPECT_TRUE(log_.texts(QtWarningMsg)
                    .contains("could not store the user settings record for 1.76.9; the control pod is not changed"));
    EXPECT_TRUE(received(detector_->podBootloader(), test::simfile::CONTROL_POD).empty());
}

// Each row's name becomes the test name, so each name must be a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    AfterThePut, LegacyUpdateOutcomeTest,
    ::testing::Values(Outcome{"TheSameTypeSucceeds", false, DetectorType::KORVEX600, UpdaterStatus::SUCCESS, ""},
                      Outcome{"AnotherTypeAfterASpeculativeStartIsIncomplete", true, DetectorType::KORVEX800,
                              UpdaterStatus::INCOMPLETE,
                              "Looks like the previous update was a speculative update, entering"},
                      Outcome{"AnotherTypeOtherwiseFails", false, DetectorType::KORVEX800, UpdaterStatus::FAILURE,
                              "Looking for KORVEX600 but found KORVEX800"}),
    [](const ::testing::TestParamInfo<Outcome>& info) { return info.param.name; });

}  // namespace
}  // namespace kelo
