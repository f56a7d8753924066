/*
 * Supplies the Ostrel2 answers that the generic control-pod and Talvik identifiers ask for:
 * product type and model to detector type, record names in both directions, and the reading of the
 * validity flags. Both classes hold no state and are reached through a function-local static
 * instance, so every caller shares one object for the program's life.
 */
#include "kelo/services/Ostrel2IdentifierCustomisations.h"

#include <QDebug>

namespace kelo {

namespace {
using vesk::zephon::ProductTypeId;

// detectorTypeFromName maps these names back to types, so renaming one stops records that carry
// the old name from being recognised.
const char* const MODEL_1_NAME = "korvex700";
const char* const MODEL_2_NAME = "korvex900";
// These are what speculativeNameFor gives; reading one back yields the same type as the plain
// name, so the type alone no longer shows whether the model was assumed.
const char* const SPECULATIVE_MODEL_1_NAME = "speculativeKorvex700";
const char* const SPECULATIVE_MODEL_2_NAME = "speculativeKorvex900";
const char* const TALVIK_NAME = "korvex_bluetooth";

// Example: flags 0b0111 with mask 0b0101 gives true; flags 0b0100 with the same mask gives false.
// A zero mask gives true for any flags.
bool allMaskBitsSet(std::uint32_t validFlags, std::uint32_t validMask) { return (validFlags & validMask) == validMask; }
}  // namespace

std::optional<DetectorType> Ostrel2HcuIdentifierCustomisations::detectorTypeFor(ProductTypeId productType,
                                                                                std::uint8_t model) const {
    // Any other product type, the bootloader's included, gives empty.
    if (productType != ProductTypeId::OSTREL_2_CONTROL_POD) return std::nullopt;
    // Any model other than 1 or 2, including 0, gives empty rather than a default type.
    if (model == 1) return DetectorType::OSTREL2_MODEL_1;
    if (model == 2) return DetectorType::OSTREL2_MODEL_2;
    return std::nullopt;
}

std::optional<DetectorType> Ostrel2HcuIdentifierCustomisations::detectorTypeFromName(const QString& name) const {
    // The plain and the speculative name of a model both map to the same type.
    if (name == QLatin1String(MODEL_1_NAME) || name == QLatin1String(SPECULATIVE_MODEL_1_NAME)) {
        return DetectorType::OSTREL2_MODEL_1;
    }
    if (name == QLatin1String(MODEL_2_NAME) || name == QLatin1String(SPECULATIVE_MODEL_2_NAME)) {
        return DetectorType::OSTREL2_MODEL_2;
    }
    return std::nullopt;
}

bool Ostrel2HcuIdentifierCustomisations::componentBit1Valid(std::uint32_t validFlags, std::uint32_t validMask) const {
    // Bits other than bit 1 are ignored: flags 0x3 with mask 0x2 gives true; flags 0x2 with mask
    // 0x1 gives false.
    return (validFlags & validMask & 0x2u) != 0;
}

bool Ostrel2HcuIdentifierCustomisations::allComponentsValid(std::uint32_t validFlags, std::uint32_t validMask) const {
    return allMaskBitsSet(validFlags, validMask);
}

std::optional<QString> Ostrel2HcuIdentifierCustomisations::nameFor(DetectorType type) const {
    if (type == DetectorType::OSTREL2_MODEL_1) return QString::fromLatin1(MODEL_1_NAME);
    if (type == DetectorType::OSTREL2_MODEL_2) return QString::fromLatin1(MODEL_2_NAME);
    // A type outside the family is logged and gets no record name.
    qDebug("detector type is not ostrel2");
    return std::nullopt;
}

std::optional<QString> Ostrel2HcuIdentifierCustomisations::speculativeNameFor(DetectorType type) const {
    if (type == DetectorType::OSTREL2_MODEL_1) return QString::fromLatin1(SPECULATIVE_MODEL_1_NAME);
    if (type == DetectorType::OSTREL2_MODEL_2) return QString::fromLatin1(SPECULATIVE_MODEL_2_NAME);
    // The same refusal as in nameFor: no speculative name exists outside the family.
    qDebug("detector type is not ostrel2");
    return std::nullopt;
}

const Ostrel2HcuIdentifierCustomisations& Ostrel2HcuIdentifierCustomisations::instance() {
    // Built once, on the first call, and shared by every caller from then on.
    static const Ostrel2HcuIdentifierCustomisations customisations;
    return customisations;
}

std::optional<DetectorType> Ostrel2TalvikCustomisations::detectorTypeFor(ProductTypeId productType,
                                                                         std::uint8_t model) const {
    // Only model 2 of the gateway is accepted; any other model of the same product type gives
    // empty.
    if (productType == ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY && model == 2) return DetectorType::OSTREL2_CORRAN;
    return std::nullopt;
}

std::optional<DetectorType> Ostrel2TalvikCustomisations::detectorTypeFromName(const QString& name) const {
    // The Talvik part has a single record name and no speculative form.
    if (name == QLatin1String(TALVIK_NAME)) return DetectorType::OSTREL2_CORRAN;
    return std::nullopt;
}

bool Ostrel2TalvikCustomisations::allComponentsValid(std::uint32_t validFlags, std::uint32_t validMask) const {
    // The same all-bits rule as for the control pod.
    return allMaskBitsSet(validFlags, validMask);
}

std::optional<QString> Ostrel2TalvikCustomisations::nameFor(DetectorType type) const {
    if (type == DetectorType::OSTREL2_CORRAN) return QString::fromLatin1(TALVIK_NAME);
    return std::nullopt;
}

const Ostrel2TalvikCustomisations& Ostrel2TalvikCustomisations::instance() {
    static const Ostrel2TalvikCustomisations customisations;
    return customisations;
}

}  // namespace kelo
