/*
 * Overrides only copying and comparison, leaving the held parts to the base.
 */
#include "kelo/services/Ostrel2SystemIdentity.h"

namespace kelo {

namespace {

bool isOstrel2Model(DetectorType type) {
    return type == DetectorType::OSTREL2_MODEL_1 || type == DetectorType::OSTREL2_MODEL_2;
}

}  // namespace

std::unique_ptr<ISystemIdentity> Ostrel2SystemIdentity::clone() const {
    // The copy is rebuilt from the parts and type, so it is an Ostrel2SystemIdentity and not a
    // plain base object.
    return std::make_unique<Ostrel2SystemIdentity>(talvik, hcu, detectorType());
}

bool Ostrel2SystemIdentity::equals(const ISystemIdentity& other) const {
    const auto* that = dynamic_cast<const HcuAndTalvikSystemIdentity*>(&other);
    if (that == nullptr) return false;
    if (!isOstrel2Model(that->detectorType()) || !isOstrel2Model(that->hcu.detectorType)) return false;
    // The Talvik parts must match in full, while the control pods are compared with their type
    // ignored.
    return talvik == that->talvik &&
           controlPodPartsAgree(hcu, that->hcu, ControlPodType::Ignored);
}

}  // namespace kelo
