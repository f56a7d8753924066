/*
 * Scales durations by one shared divisor, which setDivisor keeps at 1 or more.
 */
#include "kelo/core/TimeBase.h"

namespace kelo {

int TimeBase::divisor_ = 1;

int TimeBase::ms(int specifiedMilliseconds) {
    if (specifiedMilliseconds <= 0) return 0;
    // Integer division: 5 ms at divisor 10 gives 0, which is then raised to 1.
    const int scaled = specifiedMilliseconds / divisor_;
    return scaled > 0 ? scaled : 1;
}

int TimeBase::divisor() { return divisor_; }

void TimeBase::setDivisor(int divisor) { divisor_ = divisor > 0 ? divisor : 1; }

}  // namespace kelo
