#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "kelo/core/ComponentVersionMap.h"
#include "kelo/core/DetectorType.h"

namespace kelo {

// What was identified at one location. Identities are plain values that never
// change after construction; holders own them through std::unique_ptr of this
// interface and tell the implementations apart by a run-time type test.
class ISystemIdentity {
public:
    virtual ~ISystemIdentity() = default;

    // The known software versions by component key; unknown versions are absent.
    virtual ComponentVersionMap componentVersions() const = 0;
    // The model of the whole system.
    virtual DetectorType detectorType() const = 0;
    // The serial number by which the system is recognised again.
    virtual QString serialNumber() const = 0;
    // Whether other describes the same physical system.
    virtual bool isSameSystem(const ISystemIdentity& other) const = 0;
    // Whether every upgradeable component reported valid; empty when not fully known.
    virtual std::optional<bool> componentsValid() const = 0;
    // A new, independent copy of the same class.
    virtual std::unique_ptr<ISystemIdentity> clone() const = 0;
    // Whether other holds the same identification.
    virtual bool equals(const ISystemIdentity& other) const = 0;

protected:
    ISystemIdentity() = default;
    ISystemIdentity(const ISystemIdentity&) = default;
    ISystemIdentity& operator=(const ISystemIdentity&) = default;
};

}  // namespace kelo
