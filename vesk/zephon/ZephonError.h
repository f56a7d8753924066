#pragma once

#include <cstdint>

namespace vesk::zephon {

// The error code of an ERROR control message.
enum class ZephonError : std::uint8_t {
    NONE = 0,
    UNKNOWN_FRAME_TYPE = 1,
    PARAMETER = 2,
    LENGTH = 3,
    UNAUTHORISED = 4,
    NOT_OPEN = 5,
    TX = 6,
    TIMEOUT = 7,
    FAILED = 8,
    UNHANDLED = 9,
    UNSUPPORTED_OPERATION = 10,
};

// The display name of an error code as the device sent it; codes above 10
// are "?INVALID_ZEPHON_ERROR?".
const char* zephonErrorName(std::uint8_t code);

}  // namespace vesk::zephon
