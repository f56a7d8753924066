#pragma once

#include "kelo/core/Version.h"
#include "kelo/services/DetectorVersionChecker.h"

namespace kelo {

// Covers one detector type and knows the highest control-pod software version
// this program supports for it. A highest version of 0.0.0 means no limit.
class MdSoftwareDetectorVersionChecker : public DetectorVersionChecker {
    Q_OBJECT

public:
    MdSoftwareDetectorVersionChecker(int detectorType, Version highestSupported);

    int checkSupport(const ISystemIdentity& identity) const override;

private:
    int detectorType_;
    Version highestSupported_;
};

}  // namespace kelo
