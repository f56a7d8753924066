#pragma once

#include "kelo/catalogue/FirmwareImageExtractor.h"
#include "kelo/catalogue/TalvikComponentFirmwareImageExtractor.h"

namespace kelo {

// Extracts the image pair of a Talvik sub-system on its own: it accepts only
// TalvikFirmwareCatalogFile and returns a TalvikSystemUpdate, only when both
// images were written.
class TalvikFirmwareImageExtractor final : public FirmwareImageExtractor {
public:
    explicit TalvikFirmwareImageExtractor(const TalvikComponentFirmwareImageExtractor& talvikExtractor)
        : talvikExtractor_(talvikExtractor) {}

    std::unique_ptr<ISystemUpdate> extract(const IFirmwareCatalogFile& file) const override;

private:
    TalvikComponentFirmwareImageExtractor talvikExtractor_;
};

}  // namespace kelo
