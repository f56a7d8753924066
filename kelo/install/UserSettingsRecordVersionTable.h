#pragma once

#include <QList>
#include <QPair>

#include "kelo/core/Version.h"
#include "kelo/core/VersionRange.h"

namespace kelo {

// Version ranges (both ends inclusive) and the user-settings record level of
// the control-pod firmware in each; the first row that holds a version gives
// its level, a version in no row has level 0.
using UserSettingsRecordVersionTable = QList<QPair<VersionRange, int>>;

// The level of a version in the table: the first row that holds it, else 0.
int settingsRecordLevel(const UserSettingsRecordVersionTable& table, const Version& version);

}  // namespace kelo
