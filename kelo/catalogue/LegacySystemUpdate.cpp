/*
 * Builds a legacy update from the given values. The auxiliary image map is moved in, so the update
 * becomes the sole owner of those temporary files.
 */
#include "kelo/catalogue/LegacySystemUpdate.h"

#include <utility>

namespace kelo {

LegacySystemUpdate::LegacySystemUpdate(const QString& firmwarePath, int tag,
                                       const ComponentVersionMap& componentVersions, const QString& note,
                                       AuxiliaryImages auxiliaryImages)
    : firmwarePath_(firmwarePath),
      tag_(tag),
      componentVersions_(componentVersions),
      note_(note),
      auxiliaryImages_(std::move(auxiliaryImages)) {}

}  // namespace kelo
