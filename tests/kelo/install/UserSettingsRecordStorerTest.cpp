// The user-settings record storer: the level table, when a store is asked
// for, and both paths against the simulated detector.

#include "kelo/install/UserSettingsRecordStorer.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "OperationEndToEndTest.h"

namespace kelo {
namespace {

using test::PodMode;
namespace simcommand = test::simcommand;

// Passed to the storer's constructor at the fixture's member, in this order.
constexpr std::uint16_t BOOTLOADER = 151;
constexpr std::uint16_t APPLICATION = 152;

Version version(std::uint8_t major, std::uint8_t minor, std::uint8_t patch) { return Version{major, minor, patch}; }

// The family's table: 1.76.x keeps records of level 1, 1.77.0 and later of level 2.
UserSettingsRecordVersionTable familyTable() {
    // The second row ends at 255.255.255, the largest version that three uint8_t parts can hold.
    return {{{version(1, 76, 0), version(1, 76, 255)}, 1}, {{version(1, 77, 0), version(255, 255, 255)}, 2}};
}

// Range ends are inclusive, the first matching row wins where rows overlap, and a version in no
// row, or any version against an empty table, gets level 0.
TEST(UserSettingsRecordLevelTest, FirstRowThatHoldsTheVersionGivesItsLevel) {
    // 1.6.0 lies in both rows and gets 7, the first row's level. 2.1.0 lies only in the second row
    // and gets 9.
    const UserSettingsRecordVersionTable overlapping = {{{version(1, 0, 0), version(2, 0, 0)}, 7},
                                                        {{version(1, 5, 0), version(3, 0, 0)}, 9}};
    struct Case {
        const char* name;
        UserSettingsRecordVersionTable table;
        Version version;
        int level;
    } cases[] = {
        {"below every row", familyTable(), version(1, 75, 9), 0},
        {"lowest end belongs to the row", familyTable(), version(1, 76, 0), 1},
        {"highest end belongs to the row", familyTable(), version(1, 76, 255), 1},
        {"second row", familyTable(), version(1, 77, 3), 2},
        {"top of the second row", familyTable(), version(255, 255, 255), 2},
        {"in two rows: the first", overlapping, version(1, 6, 0), 7},
        {"only in the second", overlapping, version(2, 1, 0), 9},
        {"empty table", {}, version(1, 77, 0), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settingsRecordLevel(c.table, c.version), c.level) << c.name;
    }
}

// What one run of the storer reported: stored stays empty until the success callback runs, and
// failures counts calls of the failure callback.
struct Outcome {
    std::optional<bool> stored;
    int failures = 0;
    // The count of all callback calls, so that a test can wait for the first answer and check that
    // exactly one came.
    int reports() const { return failures + (stored ? 1 : 0); }
};

class UserSettingsRecordStorerTest : public test::OperationEndToEndTest {
protected:
    // Both callbacks write into outcome by reference, so the outcome must live until the storer
    // has answered.
    void start(const UserSettingsRecordVersionTable& table, Version from, Version to, Outcome& outcome) {
        storer_.start(
            table, from, to, serialNumber(), location(), relocator(),
            [&outcome](bool stored) { outcome.stored = stored; }, [&outcome] { ++outcome.failures; });
    }

    // Starts a store and runs the event loop until either callback has been called. The table
    // defaults to the family's table.
    Outcome store(Version from, Version to, const UserSettingsRecordVersionTable& table = familyTable()) {
        Outcome outcome;
        start(table, from, to, outcome);
        EXPECT_TRUE(test::runEventsUntil([&] { return outcome.reports() > 0; }));
        return outcome;
    }

    // The versions the pod's application reported the record stored for.
    std::vector<std::array<std::uint8_t, 3>> storedFor() const {
        // Read from the simulated pod's application, so it lists only the stores that reached the
        // pod.
        return detector_->podApplication().identity.settingsStoredFor;
    }

    UserSettingsRecordStorer storer_{BOOTLOADER, APPLICATION};
};

TEST_F(UserSettingsRecordStorerTest, OnlyAChangeToALowerLevelIsStored) {
    struct Case {
        const char* name;
        UserSettingsRecordVersionTable table;
        Version from;
        Version to;
        bool stores;
    } cases[] = {
        {"level 2 to level 1", familyTable(), version(1, 77, 3), version(1, 76, 9), true},
        {"level 1 to level 0", familyTable(), version(1, 76, 5), version(1, 75, 0), true},
        {"an upgrade", familyTable(), version(1, 75, 0), version(1, 76, 0), false},
        {"the same version", familyTable(), version(1, 77, 0), version(1, 77, 0), false},
        {"an empty table", {}, version(1, 77, 3), version(1, 75, 0), false},
    };
    // Each case plugs a new pod in at its own path (/dev/hidraw1, /dev/hidraw2, …), so it starts
    // with a freshly plugged pod.
    int plugged = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugInPod(PodMode::APPLICATION, "/dev/hidraw" + std::to_string(++plugged));
        // Clearing the log makes the count of the "no need" line belong to this case alone.
        log_.clear();
        const Outcome outcome = store(c.from, c.to, c.table);
        EXPECT_EQ(outcome.stored, std::optional<bool>(c.stores));
        EXPECT_EQ(outcome.failures, 0);
        if (c.stores) {
            // The pod recorded exactly one store, and it was for the target version.
            EXPECT_EQ(storedFor(), (std::vector<std::array<std::uint8_t, 3>>{{c.to.major, c.to.minor, c.to.patch}}));
            // A store is expected to go through a login on the pod's application.
            EXPECT_GE(detector_->podApplication().login.sessionsHandedOut, 1);
            continue;
        }
        // decided from the table alone: the pod hears nothing
        EXPECT_TRUE(detector_->requests(test::SimPart::POD).empty());
        // The expected text has two spaces after "from" and must match the logged line exactly.
        EXPECT_EQ(log_.count(QStringLiteral("No need to store settings going from  %1 to %2")
                                 .arg(toString(c.from), toString(c.to))),
                  1);
    }
}

TEST_F(UserSettingsRecordStorerTest, PodThatDeclinesTheVersionIsDoneWithoutAStore) {
    plugInPod(PodMode::APPLICATION);
    // The pod's application declines a store for 1.76.9, which the storer reports as done without
    // a store rather than as a failure.
    detector_->podApplication().identity.settingsStoreByVersion[{1, 76, 9}].supported = false;
    const Outcome outcome = store(version(1, 77, 3), version(1, 76, 9));

    EXPECT_EQ(outcome.stored, std::optional<bool>(false));
    EXPECT_TRUE(storedFor().empty());
    EXPECT_EQ(log_.count("Device does not support downgrading to \"1.76.9\""), 1);
}

TEST_F(UserSettingsRecordStorerTest, AStoreThePodReportsFailedEndsInOneFailure) {
    plugInPod(PodMode::APPLICATION);
    // The pod's statuses for this version are scripted so that it reports the store as failed.
    detector_->podApplication().identity.settingsStoreByVersion[{1, 76, 9}].statuses = {1, 1, 4};
    const Outcome outcome = store(version(1, 77, 3), version(1, 76, 9));

    EXPECT_EQ(outcome.failures, 1);
    // An empty optional converts to false, so this checks that the success callback never ran.
    EXPECT_FALSE(outcome.stored);
}

// Found in its bootloader, the pod is reset into its application and found
// there again before the login. This pod is slow to restart: it stays on the
// bus in its bootloader for a while after the reset, less than the wait the
// storer makes before it looks for the pod (5000 ms, a hundredth here).
TEST_F(UserSettingsRecordStorerTest, PodInItsBootloaderIsResetIntoItsApplicationToStore) {
    // The pod starts in its bootloader, so the storer has to reset it into its application and
    // find it again before it can log in.
    plugInPod(PodMode::BOOTLOADER);
    test::SimulatedDetector::ResetPlan plan;
    plan.lingerMs = 40;
    // The pod comes back at a different path, so the storer has to find it again through the
    // relocator and not reuse the old path.
    plan.newPath = "/dev/hidraw3";
    detector_->setResetPlan(plan);
    const Outcome outcome = store(version(1, 77, 3), version(1, 76, 9));

    EXPECT_EQ(outcome.stored, std::optional<bool>(true));
    EXPECT_EQ(detector_->podMode(), PodMode::APPLICATION);
    // Exactly one reset is sent, and the pod stays in its bootloader for the 40 ms linger without
    // a second reset being sent.
    EXPECT_EQ(podRequests(simcommand::SOFTWARE_RESET), 1);
    EXPECT_EQ(storedFor(), (std::vector<std::array<std::uint8_t, 3>>{{1, 76, 9}}));
    // No login session was handed out by the bootloader, so the login happened only in the
    // application.
    EXPECT_EQ(detector_->podBootloader().login.sessionsHandedOut, 0);
}

TEST_F(UserSettingsRecordStorerTest, PodStillInItsBootloaderAfterTheResetNeedsNoStore) {
    plugInPod(PodMode::BOOTLOADER);
    test::SimulatedDetector::ResetPlan plan;
    // The pod ignores the first reset and stays in its bootloader. The storer reports this as no
    // store needed, not as a failure, and sends no store request.
    plan.ignoredResets = 1;
    detector_->setResetPlan(plan);
    const Outcome outcome = store(version(1, 77, 3), version(1, 76, 9));

    EXPECT_EQ(outcome.stored, std::optional<bool>(false));
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(podRequests(simcommand::STORE_USER_SETTINGS_RECORD), 0);
}

TEST_F(UserSettingsRecordStorerTest, PasswordThatCannotBeFoundFailsWithoutALogin) {
    plugInPod(PodMode::APPLICATION);
    // With no password generators no password can be found, so the storer fails before it asks for
    // the login status.
    test::ScopedPasswordGenerators none({});
    const Outcome outcome = store(version(1, 77, 3), version(1, 76, 9));

    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(podRequests(simcommand::USER_LOGIN_STATUS), 0);
    EXPECT_EQ(podRequests(simcommand::USER_LOGIN), 0);
    EXPECT_EQ(podRequests(simcommand::STORE_USER_SETTINGS_RECORD), 0);
}

TEST_F(UserSettingsRecordStorerTest, PodOfAnotherTypeFails) {
    plugInPod(PodMode::APPLICATION);
    // The application reports a product type that the log names as TALVIK_BLUETOOTH_LE_GATEWAY,
    // which the storer rejects with one failure.
    detector_->podApplication().identity.productType = 161;
    const Outcome outcome = store(version(1, 77, 3), version(1, 76, 9));

    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(log_.count("Invalid product type reported TALVIK_BLUETOOTH_LE_GATEWAY"), 1);
}

// A second start while one runs fails, unless no store is needed, which is
// answered at once.
TEST_F(UserSettingsRecordStorerTest, AStartWhileRunningFailsUnlessNoStoreIsNeeded) {
    plugInPod(PodMode::APPLICATION);
    Outcome first;
    // The first start runs a store from 1.77.3 to 1.76.9 and owns the storer until it answers.
    start(familyTable(), version(1, 77, 3), version(1, 76, 9), first);
    Outcome needed;
    // A second start that needs a store is refused while the first runs; the refusal is reported
    // before any event runs.
    start(familyTable(), version(1, 77, 3), version(1, 75, 0), needed);
    Outcome unneeded;
    // This start needs no store, so it is answered from the table alone even while the storer is
    // busy.
    start(familyTable(), version(1, 75, 0), version(1, 77, 0), unneeded);
    EXPECT_EQ(needed.failures, 1);
    EXPECT_EQ(unneeded.stored, std::optional<bool>(false));

    // The first store must still complete normally after both extra starts, with one store only,
    // for 1.76.9.
    ASSERT_TRUE(test::runEventsUntil([&] { return first.reports() > 0; }));
    EXPECT_EQ(first.stored, std::optional<bool>(true));
    EXPECT_EQ(needed.reports(), 1);
    EXPECT_EQ(unneeded.reports(), 1);
    EXPECT_EQ(storedFor(), (std::vector<std::array<std::uint8_t, 3>>{{1, 76, 9}}));
}

TEST_F(UserSettingsRecordStorerTest, EmptyCallbackThrows) {
    // An empty success callback is rejected with std::invalid_argument.
    EXPECT_THROW(storer_.start(familyTable(), version(1, 77, 3), version(1, 76, 9), "serial", "location", relocator(),
                               {}, [] {}),
                 std::invalid_argument);
    // An empty failure callback is rejected the same way.
    EXPECT_THROW(storer_.start(familyTable(), version(1, 77, 3), version(1, 76, 9), "serial", "location", relocator(),
                               [](bool) {}, {}),
                 std::invalid_argument);
    // A rejected start leaves the storer not busy.
    EXPECT_FALSE(storer_.isBusy());
}

}  // namespace
}  // namespace kelo
