/*
 * Judges support by comparing an identity's control-pod version with a single limit, and only for
 * the one detector type the checker was made for.
 */
#include "kelo/services/MdSoftwareDetectorVersionChecker.h"

#include <QDebug>

namespace kelo {

MdSoftwareDetectorVersionChecker::MdSoftwareDetectorVersionChecker(int detectorType,
                                                                   Version highestSupported)
    : detectorType_(detectorType), highestSupported_(highestSupported) {}

int MdSoftwareDetectorVersionChecker::checkSupport(const ISystemIdentity& identity) const {
    // An identity of any other type gets NOT_APPLICABLE, not a verdict.
    if (identity.detectorType() != detectorType_) return NOT_APPLICABLE;
    // A default-constructed limit counts as none, so every identity of this type passes without
    // its versions being read.
    if (highestSupported_ == Version()) return SUPPORTED;

    // A control pod met in its bootloader reports no application version, so
    // there is nothing to judge.
    const ComponentVersionMap versions = identity.componentVersions();
    const auto controlPod = versions.constFind(ComponentKey::ControlPod);
    if (controlPod == versions.constEnd()) {
        qCritical().noquote() << QStringLiteral("Expected to find a Control Pod version for system ") +
                                     QString::fromLatin1(detectorTypeName(detectorType_));
        return NOT_APPLICABLE;
    }
    // Only a version above the limit is refused: with a limit of 2.3.0, 2.3.0 is supported and
    // 2.4.0 is not.
    if (highestSupported_ < *controlPod) return UNSUPPORTED;
    return SUPPORTED;
}

}  // namespace kelo
