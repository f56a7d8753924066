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

// Whether a control-pod change from one version to the other lowers the
// level of the user-settings record, so that the pod must store its record
// for the target version before it is changed, or the user's settings are
// lost.
bool settingsStoreNeeded(const UserSettingsRecordVersionTable& table, const Version& from, const Version& to);

}  // namespace kelo
