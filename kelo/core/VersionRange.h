#pragma once

#include "kelo/core/Version.h"

namespace kelo {

// A span of versions; both ends belong to it.
struct VersionRange {
    Version lowest;
    Version highest;

    bool contains(const Version& version) const { return !(version < lowest) && !(highest < version); }
};

}  // namespace kelo
