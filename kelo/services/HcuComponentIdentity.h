#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "kelo/core/DetectorType.h"
#include "kelo/core/Version.h"
#include "vesk/RangedInteger.h"
#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

// What the control pod told us about itself. Filled by the control-pod
// identifier; one part of a system identity.
struct HcuComponentIdentity {
    // Empty when the control pod was met in its bootloader, which does not
    // report the application version.
    std::optional<Version> softwareVersion;
    std::uint8_t hardwareRevision = 0;
    // 151 in the bootloader, 152 in the application.
    vesk::zephon::ProductTypeId productType = vesk::zephon::ProductTypeId::RESERVED;
    vesk::v2::RangedInteger<unsigned int, 0u, 99999u> userVerificationCode;
    QString serialNumber;
    DetectorType detectorType = DetectorType::NONE;
    // True when the detector type was assumed, or taken from a record name that
    // was itself an assumption, rather than reported by the device.
    bool speculative = false;
    // Both validity values are empty when the validity check did not complete
    // or the pod was met in its bootloader.
    std::optional<bool> componentBit1Valid;
    std::optional<bool> allComponentsValid;
};

}  // namespace kelo
