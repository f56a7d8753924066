#pragma once

#include <cstdint>

namespace vesk::zephon {

// The frame types a Zephon link carries.
enum class FrameType : std::uint8_t {
    TUNNEL_DATA = 0xF4,
    TUNNEL_SETUP = 0xF5,
    CONTROL = 0xFF,
};

}  // namespace vesk::zephon
