#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk::zpkv3 {

// The CRC-32 of ZPK v3 packages: reflected polynomial 0xEDB88320, register
// starting at 0 and no final inversion. Unlike the common CRC-32 (zlib), it is
// its own running value, so a CRC over several pieces is taken by passing the
// result of one piece as `crc` of the next. "123456789" gives 0x2DFD2D88; an
// empty range leaves `crc` unchanged. It is the common CRC-32 with the
// register inverted on the way in and out, ~crc32(~crc, data), and is
// computed by zlib.
std::uint32_t zpkCrc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc = 0);

}  // namespace vesk::zpkv3
