#pragma once

#include <cstdint>

#include "kelo/catalogue/IFirmwareCatalogFile.h"
#include "kelo/core/Version.h"

namespace kelo {

// One Talvik image pair (a CPUAPP block and the CPUNET block with the same
// image id) for one Talvik hardware version. The pairing value links the pair
// to the control-pod blocks it belongs with.
class TalvikFirmwareCatalogFile final : public IFirmwareCatalogFile {
public:
    TalvikFirmwareCatalogFile(int cpuAppBlockIndex, int cpuNetBlockIndex, int detectorType, const Version& version,
                              std::uint32_t pairingValue, int hardwareVersion, const QString& filePath);

    QString filePath() const override { return filePath_; }
    ComponentVersionMap componentVersions() const override;
    int detectorType() const override { return detectorType_; }

    int cpuAppBlockIndex() const { return cpuAppBlockIndex_; }
    int cpuNetBlockIndex() const { return cpuNetBlockIndex_; }
    const Version& version() const { return version_; }
    std::uint32_t pairingValue() const { return pairingValue_; }
    int hardwareVersion() const { return hardwareVersion_; }

private:
    int cpuAppBlockIndex_;
    int cpuNetBlockIndex_;
    int detectorType_;
    Version version_;
    std::uint32_t pairingValue_;
    int hardwareVersion_;
    QString filePath_;
};

}  // namespace kelo
