#pragma once

// Metadata header at the start of a Talvik CPUNET block's plain data,
// 40 bytes, every integer big-endian:
//
//   offset size field
//        0    4 version, must be 1
//        4   32 image id of this CPUNET image
//       36    4 CRC (zpkCrc32) over bytes 0 to 35

#include <array>
#include <cstdint>

namespace vesk::zpkv3 {

struct TalvikCpuNetMetadataHeader {
    static constexpr std::uint32_t expectedVersion = 1;
    static constexpr std::uint32_t size = 40;

    std::uint32_t version = 0;
    std::array<std::uint8_t, 32> imageId{};
    std::uint32_t crc = 0;

    // Takes the fields from exactly `size` bytes and checks the version; a
    // wrong one throws std::runtime_error. The CRC is taken, not checked.
    static TalvikCpuNetMetadataHeader parse(const std::uint8_t* bytes);
};

}  // namespace vesk::zpkv3
