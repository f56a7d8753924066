/*
 * Reads and writes the main header's fields in place, each as a 32-bit little-endian integer at a
 * fixed offset in bytes_. Nothing is cached, so a setter's change shows in the getters at once.
 * computeCrc covers the block count and data length, so setCrc must follow every other setter or
 * the stored CRC goes stale.
 */
#include "vesk/zpkv3/MainHeader.h"

#include <algorithm>

#include "vesk/zpkv3/LittleEndian.h"
#include "vesk/zpkv3/ZpkCrc32.h"

namespace vesk::zpkv3 {
namespace {

constexpr std::size_t MAGIC_OFFSET = 0;
constexpr std::size_t BLOCK_COUNT_OFFSET = 4;
constexpr std::size_t DATA_LENGTH_OFFSET = 8;
constexpr std::size_t VERSION_OFFSET = 76;
constexpr std::size_t RESERVED_OFFSET = 80;
// The CRC sits right after the bytes it covers, at offset 188.
constexpr std::size_t CRC_OFFSET = MainHeader::CRC_COVERED;

}  // namespace

MainHeader::MainHeader() {
    writeLittleEndian32(bytes_.data() + MAGIC_OFFSET, MAGIC);
    writeLittleEndian32(bytes_.data() + VERSION_OFFSET, VERSION);
}

std::uint32_t MainHeader::magic() const { return readLittleEndian32(data() + MAGIC_OFFSET); }
std::uint32_t MainHeader::blockCount() const { return readLittleEndian32(data() + BLOCK_COUNT_OFFSET); }
std::uint32_t MainHeader::dataLength() const { return readLittleEndian32(data() + DATA_LENGTH_OFFSET); }
std::uint32_t MainHeader::version() const { return readLittleEndian32(data() + VERSION_OFFSET); }
std::uint32_t MainHeader::crc() const { return readLittleEndian32(data() + CRC_OFFSET); }

bool MainHeader::reservedIsZero() const {
    // Checks the 108 bytes from offset 80 up to, but not including, the CRC at 188.
    return std::all_of(data() + RESERVED_OFFSET, data() + CRC_OFFSET,
                       [](std::uint8_t byte) { return byte == 0; });
}

std::uint32_t MainHeader::computeCrc() const { return zpkCrc32(data(), CRC_COVERED); }

void MainHeader::setBlockCount(std::uint32_t count) {
    writeLittleEndian32(data() + BLOCK_COUNT_OFFSET, count);
}

void MainHeader::setDataLength(std::uint32_t length) {
    writeLittleEndian32(data() + DATA_LENGTH_OFFSET, length);
}

void MainHeader::setCrc(std::uint32_t crc) { writeLittleEndian32(data() + CRC_OFFSET, crc); }

}  // namespace vesk::zpkv3
