#pragma once

// Metadata header at the start of a Talvik CPUAPP block's plain data,
// 53 bytes, every integer big-endian:
//
//   offset size field
//        0    4 revision, must be 1
//        4    1 version major
//        5    1 version minor
//        6    1 version patch
//        7    4 hardware-version mask, bit i: runs on Talvik hardware version i
//       11    4 metadata version, must be 1
//       15   32 image id of the CPUNET image that belongs with this one
//       47    2 pairing value
//       49    4 CRC (zpkCrc32) over bytes 0 to 48

#include <array>
#include <cstdint>

namespace vesk::zpkv3 {

struct TalvikCpuAppMetadataHeader {
    static constexpr std::uint32_t expectedRevision = 1;
    static constexpr std::uint32_t expectedMetadataVersion = 1;
    static constexpr std::uint32_t size = 53;

    std::uint32_t revision = 0;
    std::uint8_t versionMajor = 0;
    std::uint8_t versionMinor = 0;
    std::uint8_t versionPatch = 0;
    std::uint32_t hardwareVersionMask = 0;
    std::uint32_t metadataVersion = 0;
    std::array<std::uint8_t, 32> imageId{};
    std::uint16_t pairingValue = 0;
    std::uint32_t crc = 0;

    // Takes the fields from exactly `size` bytes and checks both versions;
    // a wrong one throws std::runtime_error. The CRC is taken, not checked.
    static TalvikCpuAppMetadataHeader parse(const std::uint8_t* bytes);
};

}  // namespace vesk::zpkv3
