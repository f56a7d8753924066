#pragma once

namespace kelo {

// A getter that reads one value from a device. abort() ends a running
// request with a failure report; on an idle getter it does nothing.
//
// Getters are owned by their concrete type; nothing is destroyed through
// this interface, so its destructor is protected.
class IZephonDeviceInfoGetter {
public:
    virtual void abort() = 0;

protected:
    ~IZephonDeviceInfoGetter() = default;
};

}  // namespace kelo
