#include "kelo/install/EventLoopWait.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "kelo/core/TimeBase.h"

namespace kelo {

namespace {
constexpr std::chrono::milliseconds LONGEST_SLICE{100};
}  // namespace

void waitProcessingEvents(int ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(TimeBase::ms(ms));
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
        // A slice ends at its timer or earlier; the clock, not the timer,
        // decides when the wait is over, since a coarse timer may fire early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
        const auto slice = std::min(left, LONGEST_SLICE);
        QEventLoop slicer;
        QTimer::singleShot(static_cast<int>(slice.count()), Qt::PreciseTimer, &slicer, &QEventLoop::quit);
        slicer.exec();
    }
}

}  // namespace kelo
