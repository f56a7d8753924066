#pragma once

namespace kelo {

// Every delay, period, time-out and fixed wait of the program is written with
// its real value and read through TimeBase::ms(). The program always runs at
// divisor 1; test executables may set a larger divisor so that whole flows
// (login retries, relocation searches, progress ramps) run on a shorter
// scale. The divisor is not a setting and nothing in the program changes it.
class TimeBase {
public:
    // The duration to use for a specified number of milliseconds. A positive
    // duration never shrinks to 0, so a timer that was meant to wait still
    // yields to the event loop; 0 stays 0.
    static int ms(int specifiedMilliseconds);

    static int divisor();
    static void setDivisor(int divisor);

private:
    static int divisor_;
};

}  // namespace kelo
