#pragma once

namespace vesk::zephon {

class Buffer;
class Notifier;

// A byte transport. A read never waits for the device; a write may: hidapi's
// hid_write blocks on every backend until the report has been handed over (or the backend gives up), so
// a device that stops taking reports stalls the caller of write.
class Endpoint {
public:
    virtual ~Endpoint() = default;

    // Sends what it can of the held bytes and consumes what was sent.
    virtual void write(Notifier& notifier, Buffer& transmit) = 0;
    // Appends whatever bytes are available.
    virtual void read(Notifier& notifier, Buffer& receive) = 0;
};

}  // namespace vesk::zephon
