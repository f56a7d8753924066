/*
 * Holds an older detector's identification as public fields and answers the identity questions
 * from them. Recognising the same system rests on the serial number alone. equals() compares the
 * type, versions, extra value, flag and serial number, but of each part only its hardware
 * revision.
 */
#include "kelo/services/LegacySystemIdentity.h"

#include <utility>

namespace kelo {

namespace {

// An absent part counts as revision 0.
std::uint8_t hardwareRevisionOf(const std::optional<HcuComponentIdentity>& part) {
    return part ? part->hardwareRevision : 0;
}

}  // namespace

LegacySystemIdentity::LegacySystemIdentity(std::optional<HcuComponentIdentity> part0,
                                           std::optional<HcuComponentIdentity> part1,
                                           std::optional<HcuComponentIdentity> part2,
                                           DetectorType type, bool flag, QString serial,
                                           std::uint32_t value, ComponentVersionMap versionMap)
    : component0(std::move(part0)),
      component1(std::move(part1)),
      component2(std::move(part2)),
      systemType(type),
      extraFlag(flag),
      systemSerialNumber(std::move(serial)),
      extraValue(value),
      versions(std::move(versionMap)) {}

ComponentVersionMap LegacySystemIdentity::componentVersions() const { return versions; }

DetectorType LegacySystemIdentity::detectorType() const { return systemType; }

QString LegacySystemIdentity::serialNumber() const { return systemSerialNumber; }

bool LegacySystemIdentity::isSameSystem(const ISystemIdentity& other) const {
    // The type test comes first, so an identity of another class with the same serial number never
    // counts as this system.
    if (dynamic_cast<const LegacySystemIdentity*>(&other) == nullptr) return false;
    return serialNumber() == other.serialNumber();
}

std::optional<bool> LegacySystemIdentity::componentsValid() const {
    bool anyValid = false;
    // Example: parts known true, unknown and true give true; parts true and false give false at
    // once; all absent or unknown give empty. A part whose validity is unknown neither decides nor
    // counts as valid.
    for (const auto* part : {&component0, &component1, &component2}) {
        if (!*part || !(*part)->allComponentsValid) continue;
        if (!*(*part)->allComponentsValid) return false;
        anyValid = true;
    }
    if (anyValid) return true;
    return std::nullopt;
}

std::unique_ptr<ISystemIdentity> LegacySystemIdentity::clone() const {
    return std::make_unique<LegacySystemIdentity>(*this);
}

bool LegacySystemIdentity::equals(const ISystemIdentity& other) const {
    const auto* that = dynamic_cast<const LegacySystemIdentity*>(&other);
    if (that == nullptr) return false;
    // Parts are compared by hardware revision only, with an absent part taken as revision 0. So an
    // absent part equals a present part of revision 0, and no other field of a part affects the
    // result.
    return detectorType() == that->detectorType() && versions == that->versions &&
           extraValue == that->extraValue &&
           hardwareRevisionOf(component1) == hardwareRevisionOf(that->component1) &&
           hardwareRevisionOf(component0) == hardwareRevisionOf(that->component0) &&
           hardwareRevisionOf(component2) == hardwareRevisionOf(that->component2) &&
           serialNumber() == that->serialNumber() && extraFlag == that->extraFlag;
}

}  // namespace kelo
