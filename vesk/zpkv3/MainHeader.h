#pragma once

#include <array>
#include <cstdint>

namespace vesk::zpkv3 {

// The 256-byte main header of a package, kept as stored:
//
//   offset size  field
//        0    4  magic "ZPKF"
//        4    4  block count
//        8    4  data length: the length of the whole file
//       12   64  producer text (not interpreted)
//       76    4  format version, 3
//       80  108  reserved, all zero
//      188    4  header CRC over bytes 0 to 187
//      192   64  trailing bytes, neither checked nor covered by the CRC
//
// Integers are unsigned 32-bit little-endian.
class MainHeader {
public:
    static constexpr std::size_t SIZE = 256;
    static constexpr std::size_t CRC_COVERED = 188;
    static constexpr std::uint32_t MAGIC = 0x464B505Au;  // "ZPKF" read little-endian
    static constexpr std::uint32_t VERSION = 3;

    // All zero except the magic and the version.
    MainHeader();

    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }

    std::uint32_t magic() const;
    std::uint32_t blockCount() const;
    std::uint32_t dataLength() const;
    std::uint32_t version() const;
    bool reservedIsZero() const;
    std::uint32_t crc() const;
    // The CRC the header should carry for its current bytes.
    std::uint32_t computeCrc() const;

    void setBlockCount(std::uint32_t count);
    void setDataLength(std::uint32_t length);
    void setCrc(std::uint32_t crc);

private:
    std::array<std::uint8_t, SIZE> bytes_{};
};

}  // namespace vesk::zpkv3
