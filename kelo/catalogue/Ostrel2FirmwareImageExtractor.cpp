/*
 * Builds the Ostrel2 combined extractor: the control-pod block kind and key go to the HCU side,
 * and the Talvik side is fixed to this family's CPUAPP and CPUNET block kinds.
 */
#include "kelo/catalogue/Ostrel2FirmwareImageExtractor.h"

#include "vesk/zpkv3/BlockKinds.h"

namespace kelo {

// Only the two Talvik keys come from the caller; the Talvik block kinds are taken from the shared
// block-kind constants.
Ostrel2FirmwareImageExtractor::Ostrel2FirmwareImageExtractor(vesk::zpkv3::BlockId controlPodTag,
                                                             const vesk::zpkv3::BlockKey& controlPodKey,
                                                             const vesk::zpkv3::BlockKey& cpuAppKey,
                                                             const vesk::zpkv3::BlockKey& cpuNetKey)
    : HcuAndTalvikFirmwareImageExtractor(
          HcuExtractionSettings{controlPodTag, controlPodKey},
          TalvikComponentFirmwareImageExtractor(vesk::zpkv3::TALVIK_CPUAPP_BLOCK, vesk::zpkv3::TALVIK_CPUNET_BLOCK,
                                                cpuAppKey, cpuNetKey)) {}

}  // namespace kelo
