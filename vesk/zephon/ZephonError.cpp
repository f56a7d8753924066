/*
 * Maps a raw error code from a device to its name by indexing a table kept in ZephonError order.
 */
#include "vesk/zephon/ZephonError.h"

#include <array>

namespace vesk::zephon {

const char* zephonErrorName(std::uint8_t code) {
    static constexpr std::array<const char*, 11> names = {
        "NONE",    "UNKNOWN_FRAME_TYPE", "PARAMETER", "LENGTH",    "UNAUTHORISED",         "NOT_OPEN",
        "TX",      "TIMEOUT",            "FAILED",    "UNHANDLED", "UNSUPPORTED_OPERATION",
    };
    // Device codes above 10 would index past the table.
    if (code >= names.size()) return "?INVALID_ZEPHON_ERROR?";
    return names[code];
}

}  // namespace vesk::zephon
