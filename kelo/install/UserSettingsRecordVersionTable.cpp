#include "kelo/install/UserSettingsRecordVersionTable.h"

namespace kelo {

int settingsRecordLevel(const UserSettingsRecordVersionTable& table, const Version& version) {
    for (const auto& row : table) {
        if (row.first.contains(version)) return row.second;
    }
    return 0;
}

}  // namespace kelo
