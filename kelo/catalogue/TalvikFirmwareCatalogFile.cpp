/*
 * Stores one Talvik image pair record and reports its single component version.
 */
#include "kelo/catalogue/TalvikFirmwareCatalogFile.h"

namespace kelo {

TalvikFirmwareCatalogFile::TalvikFirmwareCatalogFile(int cpuAppBlockIndex, int cpuNetBlockIndex, int detectorType,
                                                     const Version& version, std::uint32_t pairingValue,
                                                     int hardwareVersion, const QString& filePath)
    : cpuAppBlockIndex_(cpuAppBlockIndex),
      cpuNetBlockIndex_(cpuNetBlockIndex),
      detectorType_(detectorType),
      version_(version),
      pairingValue_(pairingValue),
      hardwareVersion_(hardwareVersion),
      filePath_(filePath) {}

// Only the Talvik key (10) is set, so compareComponentVersions sees no control-pod version for
// this file.
ComponentVersionMap TalvikFirmwareCatalogFile::componentVersions() const { return {{ComponentKey::Talvik, version_}}; }

}  // namespace kelo
