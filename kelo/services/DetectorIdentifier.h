#pragma once

#include <QString>

#include <memory>

#include "kelo/services/ISystemIdentity.h"

namespace kelo {

// Says which detector sits at a location found by a detector locator.
// identify() is synchronous for its caller but keeps the Qt event loop
// running while it waits for the device.
class DetectorIdentifier {
public:
    virtual ~DetectorIdentifier() = default;
    // Empty when no detector of the identifier's family was identified there.
    virtual std::unique_ptr<ISystemIdentity> identify(const QString& location) = 0;
};

}  // namespace kelo
