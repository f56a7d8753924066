/*
 * Stores a firmware offer's path, detector type, component versions and auxiliary fields exactly
 * as given, with no checks or conversions.
 */
#include "kelo/catalogue/LegacyFirmwareCatalogFile.h"

namespace kelo {

LegacyFirmwareCatalogFile::LegacyFirmwareCatalogFile(const QString& filePath, int detectorType,
                                                     const ComponentVersionMap& componentVersions,
                                                     const Version& auxiliaryVersion, const QString& auxiliaryText)
    : filePath_(filePath),
      detectorType_(detectorType),
      componentVersions_(componentVersions),
      auxiliaryVersion_(auxiliaryVersion),
      auxiliaryText_(auxiliaryText) {}

}  // namespace kelo
