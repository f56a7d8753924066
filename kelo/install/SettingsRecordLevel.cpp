/*
 * Finds a version's settings-record level from the first table row whose range holds it, and
 * compares two versions' levels.
 */
#include "kelo/install/SettingsRecordLevel.h"

namespace kelo {

int settingsRecordLevel(const SettingsRecordVersionTable& table, const Version& version) {
    for (const auto& row : table) {
        if (row.first.contains(version)) return row.second;
    }
    return 0;
}

bool settingsStoreNeeded(const SettingsRecordVersionTable& table, const Version& from, const Version& to) {
    return settingsRecordLevel(table, to) < settingsRecordLevel(table, from);
}

}  // namespace kelo
