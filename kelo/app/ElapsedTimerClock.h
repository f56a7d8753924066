#pragma once

#include <QElapsedTimer>

#include "kelo/app/MonotonicClock.h"

namespace kelo {

// The program's monotonic clock: the milliseconds since the object was made,
// from Qt's monotonic elapsed timer.
class ElapsedTimerClock final : public MonotonicClock {
public:
    ElapsedTimerClock();

    qint64 nowMs() const override;

private:
    QElapsedTimer timer_;
};

}  // namespace kelo
