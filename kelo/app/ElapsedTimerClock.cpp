/*
 * Starts the timer at construction, so nowMs counts milliseconds from then.
 */
#include "kelo/app/ElapsedTimerClock.h"

namespace kelo {

ElapsedTimerClock::ElapsedTimerClock() { timer_.start(); }

qint64 ElapsedTimerClock::nowMs() const { return timer_.elapsed(); }

}  // namespace kelo
