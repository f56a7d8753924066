#pragma once

#include "kelo/catalogue/FirmwareImageExtractor.h"
#include "kelo/catalogue/HcuExtractionSettings.h"
#include "kelo/catalogue/TalvikComponentFirmwareImageExtractor.h"
#include "vesk/zpkv3/RevisionedProductMetadataHeader.h"

namespace kelo {

// Extracts a complete image set for a detector with a control pod and a
// Talvik sub-system: it accepts only HcuAndTalvikFirmwareCatalogFile and
// writes the control-pod image, then the CPUAPP and the CPUNET image, into a
// new HcuAndTalvikSystemUpdate. The update is returned only when all three
// were written; on any failure it is destroyed, and its files with it.
//
// MetadataHeader is the control-pod block's metadata header type; the only
// one in use is vesk::zpkv3::ControlPodMetadataHeader.
template <typename MetadataHeader>
class HcuAndTalvikFirmwareImageExtractor : public FirmwareImageExtractor {
public:
    HcuAndTalvikFirmwareImageExtractor(const HcuExtractionSettings& hcuSettings,
                                       const TalvikComponentFirmwareImageExtractor& talvikExtractor)
        : hcuSettings_(hcuSettings), talvikExtractor_(talvikExtractor) {}

    std::unique_ptr<ISystemUpdate> extract(const IFirmwareCatalogFile& file) const override;

private:
    HcuExtractionSettings hcuSettings_;
    TalvikComponentFirmwareImageExtractor talvikExtractor_;
};

extern template class HcuAndTalvikFirmwareImageExtractor<vesk::zpkv3::ControlPodMetadataHeader>;

}  // namespace kelo
