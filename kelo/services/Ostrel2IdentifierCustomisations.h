#pragma once

#include "kelo/services/HcuComponentIdentifier.h"
#include "kelo/services/TalvikComponentIdentifier.h"

namespace kelo {

// What the component identifiers need to know of the Ostrel2 family: which
// product type and model is which detector type, the record names, and how
// the validity flags are read.
//
//   control pod   152 + model 1 -> 17 "korvex700"   (assumed: "speculativeKorvex700")
//                 152 + model 2 -> 18 "korvex900"   (assumed: "speculativeKorvex900")
//   Talvik part   161 + model 2 -> 16 "korvex_bluetooth"
class Ostrel2HcuIdentifierCustomisations final : public HcuComponentIdentifier::ICustomisation {
public:
    std::optional<DetectorType> detectorTypeFor(vesk::zephon::ProductTypeId productType,
                                                std::uint8_t model) const override;
    std::optional<DetectorType> detectorTypeFromName(const QString& name) const override;
    // Bit 1 (value 2) set in both the flags and the mask.
    bool componentBit1Valid(std::uint32_t validFlags, std::uint32_t validMask) const override;
    // Every bit of the mask set in the flags.
    bool allComponentsValid(std::uint32_t validFlags, std::uint32_t validMask) const override;
    std::optional<QString> nameFor(DetectorType type) const override;
    std::optional<QString> speculativeNameFor(DetectorType type) const override;

    static const Ostrel2HcuIdentifierCustomisations& instance();
};

class Ostrel2TalvikCustomisations final : public TalvikComponentIdentifier::ICustomisation {
public:
    std::optional<DetectorType> detectorTypeFor(vesk::zephon::ProductTypeId productType,
                                                std::uint8_t model) const override;
    std::optional<DetectorType> detectorTypeFromName(const QString& name) const override;
    bool allComponentsValid(std::uint32_t validFlags, std::uint32_t validMask) const override;
    std::optional<QString> nameFor(DetectorType type) const override;

    static const Ostrel2TalvikCustomisations& instance();
};

}  // namespace kelo
