#pragma once

#include <QString>

#include "kelo/core/DetectorType.h"

namespace kelo {

// Asks whether the detector at a location is ready to be updated (the window
// shows the answers 1 and 3 as battery problems). Entries of
// GlobalRegistry<DetectorReadinessChecker>; this build registers none.
class DetectorReadinessChecker {
public:
    virtual ~DetectorReadinessChecker() = default;

    // The readiness status of the detector at location.
    virtual int checkReadiness(const QString& location) = 0;
    // Whether this checker applies to detectors of type.
    virtual bool supportsDetectorType(const DetectorType& type) const = 0;

protected:
    DetectorReadinessChecker() = default;
    DetectorReadinessChecker(const DetectorReadinessChecker&) = default;
    DetectorReadinessChecker& operator=(const DetectorReadinessChecker&) = default;
};

}  // namespace kelo
