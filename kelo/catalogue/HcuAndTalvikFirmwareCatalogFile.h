#pragma once

#include <cstdint>

#include "kelo/catalogue/IFirmwareCatalogFile.h"
#include "kelo/core/Version.h"

namespace kelo {

// A complete image set for a detector with a control pod and a Talvik
// sub-system: one control-pod block and one CPUAPP/CPUNET pair of the same
// package. This is the kind the catalogue records and the installing
// extractor accepts. The detector type of the whole set is the control-pod
// side's. Files rebuilt from the catalogue manifest carry pairing value 0.
class HcuAndTalvikFirmwareCatalogFile final : public IFirmwareCatalogFile {
public:
    HcuAndTalvikFirmwareCatalogFile(int hcuBlockIndex, int detectorType, const Version& controlPodVersion,
                                    int controlPodHardwareVersion, int cpuAppBlockIndex, int cpuNetBlockIndex,
                                    int talvikDetectorType, const Version& talvikVersion, std::uint32_t pairingValue,
                                    int talvikHardwareVersion, const QString& filePath);

    QString filePath() const override { return filePath_; }
    // Both keys are always present, even when the Talvik side is all zero.
    ComponentVersionMap componentVersions() const override;
    int detectorType() const override { return detectorType_; }

    int hcuBlockIndex() const { return hcuBlockIndex_; }
    const Version& controlPodVersion() const { return controlPodVersion_; }
    int controlPodHardwareVersion() const { return controlPodHardwareVersion_; }
    int cpuAppBlockIndex() const { return cpuAppBlockIndex_; }
    int cpuNetBlockIndex() const { return cpuNetBlockIndex_; }
    int talvikDetectorType() const { return talvikDetectorType_; }
    const Version& talvikVersion() const { return talvikVersion_; }
    std::uint32_t pairingValue() const { return pairingValue_; }
    int talvikHardwareVersion() const { return talvikHardwareVersion_; }

private:
    int hcuBlockIndex_;
    int detectorType_;
    Version controlPodVersion_;
    int controlPodHardwareVersion_;
    int cpuAppBlockIndex_;
    int cpuNetBlockIndex_;
    int talvikDetectorType_;
    Version talvikVersion_;
    std::uint32_t pairingValue_;
    int talvikHardwareVersion_;
    QString filePath_;
};

}  // namespace kelo
