#pragma once

namespace vesk::zephon {

class Buffer;
class Notifier;

// A byte transport. Neither operation waits for the device.
class Endpoint {
public:
    virtual ~Endpoint() = default;

    // Sends what it can of the held bytes and consumes what was sent.
    virtual void write(Notifier& notifier, Buffer& transmit) = 0;
    // Appends whatever bytes are available.
    virtual void read(Notifier& notifier, Buffer& receive) = 0;
};

}  // namespace vesk::zephon
