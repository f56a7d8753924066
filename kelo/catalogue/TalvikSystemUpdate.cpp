/*
 * Holds a Talvik-only update: the detector type and the image pair with its version.
 */
#include "kelo/catalogue/TalvikSystemUpdate.h"

namespace kelo {

TalvikSystemUpdate::TalvikSystemUpdate(int detectorType, const Version& talvikVersion)
    : detectorType_(detectorType), talvikUpdate_(talvikVersion) {}

ComponentVersionMap TalvikSystemUpdate::componentVersions() const {
    // The version comes from the image pair, not from a copy of its own.
    return {{ComponentKey::Talvik, talvikUpdate_.version()}};
}

}  // namespace kelo
