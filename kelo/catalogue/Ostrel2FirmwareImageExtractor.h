#pragma once

#include "kelo/catalogue/HcuAndTalvikFirmwareImageExtractor.h"

namespace kelo {

// The combined extractor of the Ostrel2 family for one control-pod block
// kind. The Talvik blocks of this family are always of the kinds "OSL2CRA1"
// (CPUAPP) and "OSL2CRN1" (CPUNET).
class Ostrel2FirmwareImageExtractor final
    : public HcuAndTalvikFirmwareImageExtractor<vesk::zpkv3::ControlPodMetadataHeader> {
public:
    Ostrel2FirmwareImageExtractor(vesk::zpkv3::BlockId controlPodTag, const vesk::zpkv3::BlockKey& controlPodKey,
                                  const vesk::zpkv3::BlockKey& cpuAppKey, const vesk::zpkv3::BlockKey& cpuNetKey);
};

}  // namespace kelo
