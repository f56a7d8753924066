#include "vesk/zpkv3/ZpkCrc32.h"

#include <zlib.h>

namespace vesk::zpkv3 {

// The package CRC is zlib's CRC-32 without its two inversions: zlib starts
// from 0xFFFFFFFF and inverts the result, so a package register r is zlib's
// ~r on the way in and out. zlib picks the fastest way its build and the CPU
// offer.
std::uint32_t zpkCrc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc) {
    // zlib answers a null buffer with its initial value instead of the
    // running one; an empty range leaves the register as it is.
    if (length == 0) return crc;
    return ~std::uint32_t(crc32_z(~uLong(crc) & 0xFFFFFFFFu, data, z_size_t(length)));
}

}  // namespace vesk::zpkv3
