// The plans of the combined installation as data: the order of the steps on
// each path with the debug lines they write, the share of the progress bar
// each operation fills, and when a validity answer confirms an installation.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kelo/install/UpdatePlan.h"

namespace kelo {
namespace {

using Step = UpdateStep;

// One expected step: the step and the debug line it should carry, where an empty string stands for
// a step that writes no line.
struct Expected {
    Step step;
    std::string debugText;  // empty: none
};

// The first steps of a plan.
void expectPlanHead(const std::vector<PlannedStep>& plan, const std::vector<Expected>& expected) {
    // Checking the size first keeps the loop from reading past the end of a short plan; a longer
    // plan passes, because only its head is compared.
    ASSERT_GE(plan.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        // Puts the index of the step in every failure message from this pass, so a mismatch names
        // its step.
        SCOPED_TRACE(index);
        EXPECT_EQ(plan[index].step, expected[index].step);
        // A null debugText is compared as an empty string, so a step with no line matches an empty
        // expected text; building a std::string from a null pointer is not allowed, so the pointer
        // is checked first.
        EXPECT_EQ(plan[index].debugText == nullptr ? std::string() : std::string(plan[index].debugText),
                  expected[index].debugText);
    }
}

// Checks a whole plan: it must have exactly as many steps as expected, and each step and its line
// must match in order.
void expectPlan(UpdatePath path, const std::vector<Expected>& expected) {
    const std::vector<PlannedStep> plan = updatePlan(path);
    // With the sizes equal, the head check in the next line covers every step of the plan.
    ASSERT_EQ(plan.size(), expected.size());
    expectPlanHead(plan, expected);
}

// The application path has eight steps: Talvik is updated before the control pod's file is
// transferred, INDICATE_UPGRADE occurs twice with only the first writing a line, and the plan ends
// with the validity read and then the check.
TEST(UpdatePlanTest, FromTheApplicationTheTalvikSubSystemGoesFirstAndThePodThroughItsBootloaderLast) {
    expectPlan(UpdatePath::FROM_APPLICATION,
               {
                   {Step::INDICATE_UPGRADE, "INDICATE UPGRADE"},
                   {Step::UPDATE_TALVIK, "PERFORMING TALVIK UPDATE"},
                   {Step::STORE_SETTINGS, "STORING SETTINGS"},
                   {Step::TRANSFER_CONTROL_POD, "PERFORMING CONTROL POD FILE TRANSFER"},
                   {Step::LOG_IN, "LOGIN AFTER FILE PUT"},
                   {Step::INDICATE_UPGRADE, ""},
                   {Step::READ_VALIDITY, "UPGRADEABLE COMPONENT VALIDITY GET"},
                   {Step::CHECK_VALIDITY, "CHECKING VALIDITY"},
               });
}

// A downgrade that needs the settings record stored stores it before any
// component is changed; the steps keep their debug lines.
TEST(UpdatePlanTest, FromTheApplicationANeededSettingsStoreComesBeforeTheTalvikSubSystem) {
    // The second argument says a settings store is needed. The plan must keep the same length and
    // only move STORING SETTINGS ahead of the Talvik update.
    const std::vector<PlannedStep> plan = updatePlan(UpdatePath::FROM_APPLICATION, true);
    // Comparing against the plan without a store shows that the store step moves rather than being
    // added a second time.
    ASSERT_EQ(plan.size(), updatePlan(UpdatePath::FROM_APPLICATION).size());
    expectPlanHead(plan, {{Step::INDICATE_UPGRADE, "INDICATE UPGRADE"},
                          {Step::STORE_SETTINGS, "STORING SETTINGS"},
                          {Step::UPDATE_TALVIK, "PERFORMING TALVIK UPDATE"},
                          {Step::TRANSFER_CONTROL_POD, "PERFORMING CONTROL POD FILE TRANSFER"}});
    // a store changes nothing on the bootloader path, which has none
    expectPlanHead(updatePlan(UpdatePath::FROM_BOOTLOADER, true), {{Step::TRANSFER_CONTROL_POD, ""}});
    // On the bootloader path the flag changes neither the first step nor the length.
    EXPECT_EQ(updatePlan(UpdatePath::FROM_BOOTLOADER, true).size(), updatePlan(UpdatePath::FROM_BOOTLOADER).size());
}

// The bootloader path has thirteen steps and logs in twice. The reset to the application and the
// wait for the restart come before RELOCATE, and the final ramp and the opening of the connection
// lie between the validity read and the check.
TEST(UpdatePlanTest, FromTheBootloaderThePodGoesFirstAndItsRestartIsWaitedForBeforeItIsLookedFor) {
    // no settings record is stored on this path, and it writes no debug lines
    expectPlan(UpdatePath::FROM_BOOTLOADER,
               {
                   {Step::TRANSFER_CONTROL_POD, ""},
                   {Step::LOG_IN, ""},
                   {Step::INDICATE_UPGRADE, ""},
                   {Step::UPDATE_TALVIK, ""},
                   {Step::RESET_TO_APPLICATION, ""},
                   {Step::WAIT_FOR_RESTART, ""},
                   {Step::RELOCATE, ""},
                   {Step::LOG_IN, ""},
                   {Step::INDICATE_UPGRADE, ""},
                   {Step::READ_VALIDITY, ""},
                   {Step::PLAY_FINAL_RAMP, ""},
                   {Step::OPEN_CONNECTION, ""},
                   {Step::CHECK_VALIDITY, ""},
               });
}

// Each part's share is its bytes over all bytes. With 250000 and 750000 bytes Talvik owns 25 %, so
// 50 % of Talvik shows 12 (12.5 truncated) and 50 % of the pod shows 25 + 37.5, which is 62. The
// above-4-GiB case has the same 1:3 ratio and must give the same 62.
TEST(UpdatePlanTest, TheApplicationPathSharesTheBarByImageSize) {
    struct Case {
        const char* name;
        bool controlPodStarted;
        int percent;
        // The sizes are 64-bit so that image sets larger than 32 bits can hold are accepted.
        std::int64_t talvikBytes;
        std::int64_t controlPodBytes;
        int shown;
    };
    const Case cases[] = {
        {"Talvik update starts at 0", false, 0, 250000, 750000, 0},
        {"Talvik update at half shows half its share", false, 50, 250000, 750000, 12},
        {"Talvik update done fills its share", false, 100, 250000, 750000, 25},
        {"control-pod transfer starts after the Talvik share", true, 0, 250000, 750000, 25},
        {"control-pod transfer at half", true, 50, 250000, 750000, 62},
        {"control-pod transfer done fills the bar", true, 100, 250000, 750000, 100},
        {"shares are truncated, not rounded", false, 99, 1, 2, 33},
        {"image sets above 4 GiB in all still divide exactly", true, 50, 0x100000000LL, 0x300000000LL, 62},
        {"no bytes at all shows nothing rather than dividing by zero", true, 50, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(applicationPathProgress(c.controlPodStarted, c.percent, c.talvikBytes, c.controlPodBytes), c.shown);
    }
}

// Each part owns 45 points: 50 % of Talvik shows 22 (22.5 truncated), a started pod part adds 45,
// and both parts done show 90, not 100.
TEST(UpdatePlanTest, TheBootloaderPathGivesEachPartFortyFivePercent) {
    struct Case {
        bool talvikStarted;
        int percent;
        int shown;
    };
    const Case cases[] = {
        {false, 0, 0}, {false, 50, 22}, {false, 100, 45}, {true, 0, 45}, {true, 50, 67}, {true, 100, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(bootloaderPathProgress(c.talvikStarted, c.percent), c.shown);
    }
}

// A check confirms only if it completed, its flags equal its mask exactly and the mask is not
// zero. Flags 0x7 against mask 0x3 fail, so a superset of the mask is not enough.
TEST(UpdatePlanTest, OnlyACompletedCheckWithFlagsEqualToANonEmptyMaskConfirmsAnInstallation) {
    struct Case {
        const char* name;
        bool complete;
        std::uint32_t flags;
        std::uint32_t mask;
        bool confirmed;
    };
    const Case cases[] = {
        {"every named component valid", true, 0x3, 0x3, true},
        {"one named component invalid", true, 0x1, 0x3, false},
        {"a flag beyond the mask", true, 0x7, 0x3, false},
        {"the check did not complete", false, 0x3, 0x3, false},
        {"a mask that names nothing", true, 0x0, 0x0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validityConfirmed(c.complete, c.flags, c.mask), c.confirmed);
    }
}

// A store is needed only when the target's level is below the source's level. 1.76.5 (level 1) to
// 1.75.0 (in no row) needs one, so a version outside every row ranks below level 1. From 1.70 to
// 1.60 both lie in no row and need none.
TEST(UpdatePlanTest, OnlyAChangeToALowerSettingsRecordLevelNeedsTheRecordStored) {
    // the family's table: 1.76.x keeps level 1, 1.77.0 and later level 2
    const UserSettingsRecordVersionTable family = {{VersionRange{Version{1, 76, 0}, Version{1, 76, 255}}, 1},
                                                   {VersionRange{Version{1, 77, 0}, Version{255, 255, 255}}, 2}};
    // Overlapping rows: 1.5.3 lies in both rows and takes the first row's level 3, the same as
    // 1.9.0, so going from 1.9.0 to 1.5.3 needs no store.
    const UserSettingsRecordVersionTable overlapping = {{VersionRange{Version{1, 0, 0}, Version{2, 0, 0}}, 3},
                                                        {VersionRange{Version{1, 5, 0}, Version{1, 5, 9}}, 1}};
    struct Case {
        const char* name;
        const UserSettingsRecordVersionTable& table;
        Version from;
        Version to;
        bool needed;
    };
    const Case cases[] = {
        {"down from the newest range", family, {1, 77, 3}, {1, 76, 9}, true},
        {"down out of the first range", family, {1, 76, 5}, {1, 75, 0}, true},
        {"an upgrade", family, {1, 75, 0}, {1, 76, 0}, false},
        {"the same version", family, {1, 77, 0}, {1, 77, 0}, false},
        {"within one range", family, {1, 77, 9}, {1, 77, 1}, false},
        {"from below every range", family, {1, 70, 0}, {1, 60, 0}, false},
        {"a version in two rows takes the first row's level", overlapping, {1, 9, 0}, {1, 5, 3}, false},
        {"an empty table never needs a store", {}, {1, 77, 0}, {1, 76, 0}, false},
    };
    // Each case names itself in its failure trace and checks only the boolean decision.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settingsStoreNeeded(c.table, c.from, c.to), c.needed);
    }
}

}  // namespace
}  // namespace kelo
