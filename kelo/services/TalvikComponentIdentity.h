#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "kelo/core/DetectorType.h"
#include "kelo/core/Version.h"

namespace kelo {

// What the Talvik sub-system told us about itself. Filled by the Talvik
// identifier; one part of a system identity.
struct TalvikComponentIdentity {
    // Always present; 0.0.0 in the placeholder used when the sub-system does
    // not answer.
    Version softwareVersion;
    // 0 when the sub-system reported none.
    std::uint8_t hardwareRevision = 0;
    QString serialNumber;
    DetectorType detectorType = DetectorType::OSTREL2_CORRAN;
    // Empty when the sub-system did not report its validity.
    std::optional<bool> allComponentsValid;
};

// Every field takes part.
bool operator==(const TalvikComponentIdentity& a, const TalvikComponentIdentity& b);
inline bool operator!=(const TalvikComponentIdentity& a, const TalvikComponentIdentity& b) {
    return !(a == b);
}

}  // namespace kelo
