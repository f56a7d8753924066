/*
 * Reads and writes the fields of the 88-byte block header directly in its byte array: each 32-bit
 * field is little-endian at a fixed offset, and the block id is eight bytes in file order. The
 * setters change only their own field and never refresh the header CRC. Because that CRC covers
 * the length and data CRC, a writer sets those two first and then stores computeHeaderCrc().
 */
#include "vesk/zpkv3/BlockHeader.h"

#include "vesk/zpkv3/LittleEndian.h"
#include "vesk/zpkv3/ZpkCrc32.h"

namespace vesk::zpkv3 {
namespace {

constexpr std::size_t MAGIC_OFFSET = 0;
constexpr std::size_t BLOCK_ID_OFFSET = 4;
constexpr std::size_t DATA_LENGTH_OFFSET = 12;
constexpr std::size_t DATA_CRC_OFFSET = 16;
// The header CRC sits right after the 84 bytes it covers, at offset 84.
constexpr std::size_t HEADER_CRC_OFFSET = BlockHeader::CRC_COVERED;

}  // namespace

BlockHeader::BlockHeader() { writeLittleEndian32(bytes_.data() + MAGIC_OFFSET, MAGIC); }

std::uint32_t BlockHeader::magic() const { return readLittleEndian32(data() + MAGIC_OFFSET); }
BlockId BlockHeader::blockId() const { return BlockId::fromBytes(data() + BLOCK_ID_OFFSET); }
std::uint32_t BlockHeader::dataLength() const { return readLittleEndian32(data() + DATA_LENGTH_OFFSET); }
std::uint32_t BlockHeader::dataCrc() const { return readLittleEndian32(data() + DATA_CRC_OFFSET); }
std::uint32_t BlockHeader::headerCrc() const { return readLittleEndian32(data() + HEADER_CRC_OFFSET); }
std::uint32_t BlockHeader::computeHeaderCrc() const { return zpkCrc32(data(), CRC_COVERED); }

void BlockHeader::setDataLength(std::uint32_t length) {
    writeLittleEndian32(data() + DATA_LENGTH_OFFSET, length);
}

void BlockHeader::setDataCrc(std::uint32_t crc) { writeLittleEndian32(data() + DATA_CRC_OFFSET, crc); }

void BlockHeader::setHeaderCrc(std::uint32_t crc) {
    writeLittleEndian32(data() + HEADER_CRC_OFFSET, crc);
}

}  // namespace vesk::zpkv3
