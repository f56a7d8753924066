/*
 * Implements the system identity of a control pod with an optional Talvik part. Reported values
 * come straight from the parts, and comparison is a run-time type test followed by a
 * field-by-field check of both parts. isSameSystem matches by serial number alone, while equals
 * also needs the detector type, the Talvik part and every compared control-pod field to agree.
 */
#include "kelo/services/HcuAndTalvikSystemIdentity.h"

#include <utility>

namespace kelo {

HcuAndTalvikSystemIdentity::HcuAndTalvikSystemIdentity(
    std::optional<TalvikComponentIdentity> talvikPart, HcuComponentIdentity hcuPart,
    DetectorType type)
    : talvik(std::move(talvikPart)), hcu(std::move(hcuPart)), systemType(type) {}

ComponentVersionMap HcuAndTalvikSystemIdentity::componentVersions() const {
    ComponentVersionMap versions;
    if (hcu.softwareVersion) versions.insert(ComponentKey::ControlPod, *hcu.softwareVersion);
    if (talvik) versions.insert(ComponentKey::Talvik, talvik->softwareVersion);
    return versions;
}

DetectorType HcuAndTalvikSystemIdentity::detectorType() const { return systemType; }

QString HcuAndTalvikSystemIdentity::serialNumber() const { return hcu.serialNumber; }

bool HcuAndTalvikSystemIdentity::isSameSystem(const ISystemIdentity& other) const {
    if (dynamic_cast<const HcuAndTalvikSystemIdentity*>(&other) == nullptr) return false;
    return serialNumber() == other.serialNumber();
}

std::optional<bool> HcuAndTalvikSystemIdentity::componentsValid() const {
    // Any unknown value makes the whole result unknown. For example, control-pod values true and
    // true with a Talvik value of false give false, but a missing Talvik part gives empty.
    if (!hcu.componentBit1Valid || !hcu.allComponentsValid) return std::nullopt;
    if (!talvik || !talvik->allComponentsValid) return std::nullopt;
    return *hcu.componentBit1Valid && *hcu.allComponentsValid && *talvik->allComponentsValid;
}

std::unique_ptr<ISystemIdentity> HcuAndTalvikSystemIdentity::clone() const {
    return std::make_unique<HcuAndTalvikSystemIdentity>(talvik, hcu, detectorType());
}

bool HcuAndTalvikSystemIdentity::equals(const ISystemIdentity& other) const {
    const auto* that = dynamic_cast<const HcuAndTalvikSystemIdentity*>(&other);
    if (that == nullptr) return false;
    if (systemType != that->detectorType()) return false;
    // The optional comparison is true when both Talvik parts are absent and false when only one
    // is.
    return talvik == that->talvik &&
           controlPodPartsAgree(hcu, that->hcu, ControlPodType::Compared);
}

bool HcuAndTalvikSystemIdentity::controlPodPartsAgree(const HcuComponentIdentity& a,
                                                      const HcuComponentIdentity& b,
                                                      ControlPodType type) {
    // The product type is left out, so a pod seen once as 151 and once as 152 still agrees.
    if (type == ControlPodType::Compared && a.detectorType != b.detectorType) return false;
    return a.softwareVersion == b.softwareVersion && a.hardwareRevision == b.hardwareRevision &&
           a.userVerificationCode == b.userVerificationCode && a.serialNumber == b.serialNumber &&
           a.speculative == b.speculative && a.componentBit1Valid == b.componentBit1Valid &&
           a.allComponentsValid == b.allComponentsValid;
}

}  // namespace kelo
