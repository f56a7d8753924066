#pragma once

#include <QtGlobal>

namespace kelo {

// A clock that only moves forward, read in milliseconds from a fixed but
// arbitrary starting point. Code that measures how long something has been
// going on reads it through this interface, so that a test can hand in a
// clock it moves by hand.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;

    // Milliseconds since the clock's starting point; never decreases.
    virtual qint64 nowMs() const = 0;

protected:
    MonotonicClock() = default;
    MonotonicClock(const MonotonicClock&) = default;
    MonotonicClock& operator=(const MonotonicClock&) = default;
};

}  // namespace kelo
