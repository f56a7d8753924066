// When a control-pod version change needs the user-settings record stored
// first: only when it lowers the record's level.

#include <gtest/gtest.h>

#include "kelo/install/SettingsRecordLevel.h"

namespace kelo {
namespace {

// The family's table: 1.76.x keeps level 1, 1.77.0 and later level 2.
SettingsRecordVersionTable familyTable() {
    // Versions below 1.76.0 fall in no row, so they have level 0, as the empty-table check below
    // shows.
    return {{VersionRange{Version{1, 76, 0}, Version{1, 76, 255}}, 1},
            {VersionRange{Version{1, 77, 0}, Version{255, 255, 255}}, 2}};
}

// A change needs a store only when the target's level is lower. For example, 1.76.5 (level 1) to
// 1.75.0 (level 0) needs one, while 1.70.0 to 1.60.0 stays at level 0 and needs none.
TEST(SettingsRecordLevelTest, OnlyAChangeToALowerLevelNeedsAStore) {
    struct Case {
        const char* name;
        Version from;
        Version to;
        bool needed;
    };
    const Case cases[] = {
        {"down from the newest range", {1, 77, 3}, {1, 76, 9}, true},
        {"down out of the first range", {1, 76, 5}, {1, 75, 0}, true},
        {"an upgrade", {1, 75, 0}, {1, 76, 0}, false},
        {"the same version", {1, 77, 0}, {1, 77, 0}, false},
        {"within one range", {1, 77, 9}, {1, 77, 1}, false},
        {"from below every range", {1, 70, 0}, {1, 60, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settingsStoreNeeded(familyTable(), c.from, c.to), c.needed);
    }
}

// 1.5.3 lies in both rows, and the first row's 3 wins over 1. 2.0.1 lies in neither row, and an
// empty table holds nothing, so both give 0.
TEST(SettingsRecordLevelTest, TheFirstRowThatHoldsAVersionGivesItsLevel) {
    const SettingsRecordVersionTable overlapping = {{VersionRange{Version{1, 0, 0}, Version{2, 0, 0}}, 3},
                                                    {VersionRange{Version{1, 5, 0}, Version{1, 5, 9}}, 1}};
    EXPECT_EQ(settingsRecordLevel(overlapping, Version{1, 5, 3}), 3);
    EXPECT_EQ(settingsRecordLevel(overlapping, Version{2, 0, 1}), 0);
    EXPECT_EQ(settingsRecordLevel({}, Version{1, 77, 0}), 0);
}

}  // namespace
}  // namespace kelo
