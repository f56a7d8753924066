#pragma once

namespace kelo {

// The one fixed wait of the installation (a pause after a reset, a progress
// ramp): waits `ms` milliseconds, as specified and read through
// kelo::TimeBase, of elapsed time on a monotonic clock, and keeps the event
// loop running meanwhile in slices of at most 100 ms, so timers, device
// pumps and the window go on while it waits. The wait nests inside the
// callback that started it; an event handled during it may start another.
// A wait of 0 ms or less returns at once without processing anything.
void waitProcessingEvents(int ms);

// The wait after the control pod has been told to restart, before it is
// looked for again: the pod stays on the bus for a moment, and looked for at
// once it would be found where it was, in the mode it was leaving.
constexpr int POD_RESET_WAIT_MS = 5000;

}  // namespace kelo
