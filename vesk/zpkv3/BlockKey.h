#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vesk::zpkv3 {

// The 32-byte key of one package block kind, mixed into the deciphering of
// its blocks. Key material: it has no stream or debug output on purpose.
struct BlockKey {
    static constexpr std::size_t size = 32;
    std::array<std::uint8_t, size> bytes{};

    friend bool operator==(const BlockKey& left, const BlockKey& right) {
        return left.bytes == right.bytes;
    }
    friend bool operator!=(const BlockKey& left, const BlockKey& right) { return !(left == right); }
};

}  // namespace vesk::zpkv3
