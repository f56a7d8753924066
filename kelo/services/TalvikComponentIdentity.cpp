/*
 * Two Talvik component identities compare equal only when all five fields match, and an unreported
 * validity differs from a reported false.
 */
#include "kelo/services/TalvikComponentIdentity.h"

namespace kelo {

bool operator==(const TalvikComponentIdentity& a, const TalvikComponentIdentity& b) {
    return a.softwareVersion == b.softwareVersion && a.hardwareRevision == b.hardwareRevision &&
           a.serialNumber == b.serialNumber && a.detectorType == b.detectorType &&
           a.allComponentsValid == b.allComponentsValid;
}

}  // namespace kelo
