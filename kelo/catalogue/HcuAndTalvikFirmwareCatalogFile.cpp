/*
 * Holds one complete image set as plain values: where its control-pod and CPUAPP/CPUNET blocks sit
 * in the package, what each side reports, and the package path.
 */
#include "kelo/catalogue/HcuAndTalvikFirmwareCatalogFile.h"

namespace kelo {

// Stores every argument as given and checks nothing, so block indexes and hardware versions are
// only as good as the parser or manifest that supplied them.
HcuAndTalvikFirmwareCatalogFile::HcuAndTalvikFirmwareCatalogFile(
    int hcuBlockIndex, int detectorType, const Version& controlPodVersion, int controlPodHardwareVersion,
    int cpuAppBlockIndex, int cpuNetBlockIndex, int talvikDetectorType, const Version& talvikVersion,
    std::uint32_t pairingValue, int talvikHardwareVersion, const QString& filePath)
    : hcuBlockIndex_(hcuBlockIndex),
      detectorType_(detectorType),
      controlPodVersion_(controlPodVersion),
      controlPodHardwareVersion_(controlPodHardwareVersion),
      cpuAppBlockIndex_(cpuAppBlockIndex),
      cpuNetBlockIndex_(cpuNetBlockIndex),
      talvikDetectorType_(talvikDetectorType),
      talvikVersion_(talvikVersion),
      pairingValue_(pairingValue),
      talvikHardwareVersion_(talvikHardwareVersion),
      filePath_(filePath) {}

ComponentVersionMap HcuAndTalvikFirmwareCatalogFile::componentVersions() const {
    // The pairing value and the block indexes are not part of the map; only the two component
    // versions are.
    return {{ComponentKey::ControlPod, controlPodVersion_}, {ComponentKey::Talvik, talvikVersion_}};
}

}  // namespace kelo
