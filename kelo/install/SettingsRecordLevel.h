#pragma once

#include <QList>
#include <QPair>

#include "kelo/core/Version.h"
#include "kelo/core/VersionRange.h"

namespace kelo {

// Each control-pod version keeps its user settings in a record of some
// level; a table of version ranges gives the level of each version.
using SettingsRecordVersionTable = QList<QPair<VersionRange, int>>;

// The level of the first row whose range holds the version; 0 when none does.
int settingsRecordLevel(const SettingsRecordVersionTable& table, const Version& version);

// Whether going from one version to the other lowers the level, so that the
// pod must store its record for the target version before it is changed or
// the user's settings are lost.
bool settingsStoreNeeded(const SettingsRecordVersionTable& table, const Version& from, const Version& to);

}  // namespace kelo
