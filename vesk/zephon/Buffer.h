#pragma once

#include <cstdint>

namespace vesk::zephon {

class Notifier;

// A byte buffer through which one stage of a device link hands bytes to the
// next. The write side is reserve-then-commit: a writer reserves space
// directly after the held bytes, writes into it and commits what it wrote.
// Reserved bytes that are not committed are not held and may be reserved again.
class Buffer {
public:
    virtual ~Buffer() = default;

    // Bytes held.
    virtual std::uint32_t size() const = 0;
    // The first held byte.
    virtual std::uint8_t* data() = 0;
    virtual const std::uint8_t* data() const = 0;
    // Drops count bytes from the front; more than are held is reported and clamped.
    virtual void consume(Notifier& notifier, std::uint32_t count) = 0;
    // Drops all bytes.
    virtual void clear() = 0;
    // How many more bytes may be held.
    virtual std::uint32_t freeSpace() const = 0;
    // count writable bytes directly after the held ones, or null when refused.
    virtual std::uint8_t* reserve(Notifier& notifier, std::uint32_t count) = 0;
    // Makes count reserved bytes part of the held ones; more than reserved is
    // reported and clamped.
    virtual void commit(Notifier& notifier, std::uint32_t count) = 0;
};

}  // namespace vesk::zephon
