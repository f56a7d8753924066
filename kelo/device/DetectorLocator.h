#pragma once

#include <QStringList>

namespace kelo {

// Lists the locations of the detectors present now. Entries of
// GlobalRegistry<DetectorLocator>, asked in turn by the detector search and
// the relocators.
class DetectorLocator {
public:
    virtual ~DetectorLocator() = default;

    virtual QStringList locate() = 0;
};

}  // namespace kelo
