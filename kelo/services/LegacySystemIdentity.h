#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "kelo/services/HcuComponentIdentity.h"
#include "kelo/services/ISystemIdentity.h"

namespace kelo {

// The identity of an older detector whose control pod has a single processor
// and no Talvik sub-system. No identifier of this build makes one; the legacy
// updater reads its parts after a run-time type test.
class LegacySystemIdentity : public ISystemIdentity {
public:
    LegacySystemIdentity(std::optional<HcuComponentIdentity> component0,
                         std::optional<HcuComponentIdentity> component1,
                         std::optional<HcuComponentIdentity> component2, DetectorType type,
                         bool extraFlag, QString serialNumber, std::uint32_t extraValue,
                         ComponentVersionMap versions);
    LegacySystemIdentity(const LegacySystemIdentity&) = default;
    LegacySystemIdentity& operator=(const LegacySystemIdentity&) = default;

    ComponentVersionMap componentVersions() const override;
    DetectorType detectorType() const override;
    QString serialNumber() const override;
    // Another legacy identity with the same serial number.
    bool isSameSystem(const ISystemIdentity& other) const override;
    // The first known false value among the parts decides; otherwise true when
    // any part is known valid, empty when none is known.
    std::optional<bool> componentsValid() const override;
    std::unique_ptr<ISystemIdentity> clone() const override;
    bool equals(const ISystemIdentity& other) const override;

    std::optional<HcuComponentIdentity> component0;
    std::optional<HcuComponentIdentity> component1;
    std::optional<HcuComponentIdentity> component2;
    DetectorType systemType;
    // Marks the identity as speculative.
    bool extraFlag;
    QString systemSerialNumber;
    std::uint32_t extraValue;
    ComponentVersionMap versions;
};

}  // namespace kelo
