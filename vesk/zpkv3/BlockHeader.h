#pragma once

#include <array>
#include <cstdint>

#include "vesk/zpkv3/BlockId.h"

namespace vesk::zpkv3 {

// The 88-byte header in front of each block's data, kept as stored:
//
//   offset size  field
//        0    4  magic "ZPKB"
//        4    8  block id, for example "OSL2CPM1"
//       12    4  data length in bytes
//       16    4  data CRC over the block data
//       20   64  description text (not interpreted)
//       84    4  header CRC over bytes 0 to 83
//
// Integers are unsigned 32-bit little-endian.
class BlockHeader {
public:
    static constexpr std::size_t SIZE = 88;
    static constexpr std::size_t CRC_COVERED = 84;
    static constexpr std::uint32_t MAGIC = 0x424B505Au;  // "ZPKB" read little-endian

    // All zero except the magic.
    BlockHeader();

    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }

    std::uint32_t magic() const;
    BlockId blockId() const;
    std::uint32_t dataLength() const;
    std::uint32_t dataCrc() const;
    std::uint32_t headerCrc() const;
    // The header CRC the header should carry for its current bytes.
    std::uint32_t computeHeaderCrc() const;

    void setDataLength(std::uint32_t length);
    void setDataCrc(std::uint32_t crc);
    void setHeaderCrc(std::uint32_t crc);

private:
    std::array<std::uint8_t, SIZE> bytes_{};
};

}  // namespace vesk::zpkv3
