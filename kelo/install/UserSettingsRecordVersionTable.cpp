/*
 * Gives each version a record level by taking the first table row that holds it, and compares the
 * target's level with the running version's.
 */
#include "kelo/install/UserSettingsRecordVersionTable.h"

namespace kelo {

int settingsRecordLevel(const UserSettingsRecordVersionTable& table, const Version& version) {
    for (const auto& row : table) {
        if (row.first.contains(version)) return row.second;
    }
    return 0;
}

bool settingsStoreNeeded(const UserSettingsRecordVersionTable& table, const Version& from, const Version& to) {
    // For example, from level 2 to level 1 gives true; equal levels or a rise give false.
    return settingsRecordLevel(table, to) < settingsRecordLevel(table, from);
}

}  // namespace kelo
