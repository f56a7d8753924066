#pragma once

#include <memory>

#include <QString>

#include "kelo/device/ConnectionMechanism.h"

namespace kelo {

// Turns a location string into the transport for it. Entries of
// GlobalRegistry<ConnectionMechanismFactory>, asked in registration order by
// ZephonConnection::create.
class ConnectionMechanismFactory {
public:
    virtual ~ConnectionMechanismFactory() = default;

    // Empty when the location is not of this factory's kind or cannot be
    // served now (the device is gone or busy).
    virtual std::shared_ptr<ConnectionMechanism> create(const QString& location) = 0;
};

}  // namespace kelo
