#pragma once

#include "kelo/core/ComponentVersionMap.h"

namespace kelo {

// The firmware images of one installation, already taken out of a package and
// written to temporary files that the update object owns: they disappear from
// disk when it is destroyed. Updaters test the concrete kind.
class ISystemUpdate {
public:
    virtual ~ISystemUpdate() = default;

    // The version each component has once the update is installed, by component key.
    virtual ComponentVersionMap componentVersions() const = 0;

protected:
    ISystemUpdate() = default;
    ISystemUpdate(const ISystemUpdate&) = delete;
    ISystemUpdate& operator=(const ISystemUpdate&) = delete;
};

}  // namespace kelo
