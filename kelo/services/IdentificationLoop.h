#pragma once

#include <functional>

namespace kelo {

class ZephonConnection;

// Waits, from the caller's view, for an identification that runs on the
// event loop: until running() turns false, lets Qt process the pending events
// once and then pumps the connection once. Between passes it yields the core
// for a millisecond, so the wait does not keep a core at full load; the
// getters' own attempt limits and time-outs end every identification.
//
// AFTER_CHECK looks at running() before the first pass; ALWAYS makes at
// least one pass.
enum class FirstPass { AFTER_CHECK, ALWAYS };
void runIdentificationLoop(ZephonConnection& connection, const std::function<bool()>& running,
                           FirstPass firstPass);

}  // namespace kelo
