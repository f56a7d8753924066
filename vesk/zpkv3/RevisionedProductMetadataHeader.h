#pragma once

// Metadata header at the start of a control-pod block's plain data,
// 21 bytes, every integer big-endian:
//
//   offset size field
//        0    4 revision, must be Revision (2)
//        4    1 version major
//        5    1 version minor
//        6    1 version patch
//        7    4 hardware-version mask, bit i: runs on hardware version i
//       11    4 client metadata version, must be 1
//       15    2 client metadata pairing value
//       17    4 CRC (zpkCrc32) over bytes 0 to 16

#include <cstdint>

namespace vesk::zpkv3 {

namespace v1 {

// The client part of a control-pod header: its own version and the value
// that pairs a control-pod image with a Talvik image.
struct BluetoothClientMetadata {
    static constexpr std::uint32_t expectedVersion = 1;
    static constexpr std::uint32_t size = 6;

    std::uint32_t version = 0;
    std::uint16_t pairingValue = 0;
};

}  // namespace v1

template <typename ClientMetadata, std::uint32_t Revision>
struct RevisionedProductMetadataHeader {
    static constexpr std::uint32_t expectedRevision = Revision;
    static constexpr std::uint32_t size = 4 + 3 + 4 + ClientMetadata::size + 4;

    std::uint32_t revision = 0;
    std::uint8_t versionMajor = 0;
    std::uint8_t versionMinor = 0;
    std::uint8_t versionPatch = 0;
    std::uint32_t hardwareVersionMask = 0;
    ClientMetadata clientMetadata;
    std::uint32_t crc = 0;

    // Takes the fields from exactly `size` bytes and checks both versions;
    // a wrong one throws std::runtime_error. The CRC is taken, not checked.
    static RevisionedProductMetadataHeader parse(const std::uint8_t* bytes);
};

using ControlPodMetadataHeader = RevisionedProductMetadataHeader<v1::BluetoothClientMetadata, 2u>;

extern template struct RevisionedProductMetadataHeader<v1::BluetoothClientMetadata, 2u>;

}  // namespace vesk::zpkv3
