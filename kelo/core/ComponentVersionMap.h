#pragma once

#include <QMap>

#include "kelo/core/Version.h"

namespace kelo {

// The integer keys of the component versions in a ComponentVersionMap.
// Entries that describe remote firmware would use the keys 0, 1 and 2.
namespace ComponentKey {
constexpr int ControlPod = 8;
constexpr int Talvik = 10;
}  // namespace ComponentKey

// The versions of the components of one firmware set or one detector, by
// component key.
using ComponentVersionMap = QMap<int, Version>;

// 1 when a is newer than b, -1 when b is newer, 0 when neither. The keys 0 to
// 13 are walked in ascending order and the first key at which the maps differ
// decides: a key held by one side only makes that side newer (whatever the
// version it holds), else the versions compare. Other keys are ignored.
int compareComponentVersions(const ComponentVersionMap& a, const ComponentVersionMap& b);

}  // namespace kelo
