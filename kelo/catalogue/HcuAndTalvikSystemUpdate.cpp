/*
 * Builds the update: the Talvik image files first, then the control-pod file named with its
 * suffix, and the version map the update reports.
 */
#include "kelo/catalogue/HcuAndTalvikSystemUpdate.h"

#include "kelo/catalogue/TemporaryImageFile.h"

namespace kelo {

HcuAndTalvikSystemUpdate::HcuAndTalvikSystemUpdate(const Version& controlPodVersion, const Version& talvikVersion)
    : talvikUpdate_(talvikVersion),
      controlPodImage_(createTemporaryImageFile(QString::fromLatin1(ImageFileSuffix::ControlPod))),
      componentVersions_{{ComponentKey::Talvik, talvikVersion}, {ComponentKey::ControlPod, controlPodVersion}} {}

}  // namespace kelo
