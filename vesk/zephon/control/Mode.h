#pragma once

#include <cstdint>

namespace vesk::zephon::control {

// The kind of a control message, carried in the top two bits of its first
// byte. An ERROR answer also carries the kind of the request it answers (its
// inner kind) as a full byte, so a Mode read from a device may hold any value
// from 0 to 255; code that switches over one always needs a default.
enum class Mode : std::uint8_t {
    GET = 0,       // read request
    SET = 1,       // write request
    RESPONSE = 2,  // answer
    ERROR = 3,     // error answer
};

}  // namespace vesk::zephon::control
