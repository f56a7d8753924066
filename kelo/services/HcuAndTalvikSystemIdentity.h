#pragma once

#include <optional>

#include "kelo/services/HcuComponentIdentity.h"
#include "kelo/services/ISystemIdentity.h"
#include "kelo/services/TalvikComponentIdentity.h"

namespace kelo {

// The identity of a detector made of a control pod and, optionally, a Talvik
// sub-system. The parts are public so that the catalogue and the installation
// can read them after a run-time type test.
class HcuAndTalvikSystemIdentity : public ISystemIdentity {
public:
    HcuAndTalvikSystemIdentity(std::optional<TalvikComponentIdentity> talvik,
                               HcuComponentIdentity hcu, DetectorType systemType);
    HcuAndTalvikSystemIdentity(const HcuAndTalvikSystemIdentity&) = default;
    HcuAndTalvikSystemIdentity& operator=(const HcuAndTalvikSystemIdentity&) = default;

    // Key 8 only when the control pod answered from its application (the
    // bootloader does not report the version); key 10 when a Talvik part is present.
    ComponentVersionMap componentVersions() const override;
    DetectorType detectorType() const override;
    // The control pod's serial number.
    QString serialNumber() const override;
    // Any identity of this class or one derived from it, with the same serial number.
    bool isSameSystem(const ISystemIdentity& other) const override;
    // Known only when both control-pod values, the Talvik part and its value
    // are all known; then their logical AND.
    std::optional<bool> componentsValid() const override;
    std::unique_ptr<ISystemIdentity> clone() const override;
    bool equals(const ISystemIdentity& other) const override;

    std::optional<TalvikComponentIdentity> talvik;
    HcuComponentIdentity hcu;
    DetectorType systemType;

protected:
    enum class ControlPodType { Compared, Ignored };

    // Every field but the reported product type, which tells only where the
    // pod was met; the detector type only when asked for.
    static bool controlPodPartsAgree(const HcuComponentIdentity& a, const HcuComponentIdentity& b,
                                     ControlPodType type);
};

}  // namespace kelo
