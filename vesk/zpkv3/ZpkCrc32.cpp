#include "vesk/zpkv3/ZpkCrc32.h"

#include <array>
#include <cstring>

namespace vesk::zpkv3 {
namespace {

constexpr std::uint32_t POLYNOMIAL = 0xEDB88320u;

// Slicing by 8: tables[0] is the common byte-at-a-time table; tables[k][b] is
// the register after byte b followed by k zero bytes, so eight lookups consume
// eight input bytes in one register update.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) ? POLYNOMIAL : 0u);
        tables[0][byte] = crc;
    }
    for (std::size_t slice = 1; slice < tables.size(); ++slice) {
        for (std::uint32_t byte = 0; byte < 256; ++byte) {
            const std::uint32_t previous = tables[slice - 1][byte];
            tables[slice][byte] = (previous >> 8) ^ tables[0][previous & 0xFFu];
        }
    }
    return tables;
}

constexpr Tables tables = makeTables();

inline std::uint64_t loadLittleEndian64(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

inline std::uint32_t update8(std::uint32_t crc, const std::uint8_t* bytes) {
    const std::uint64_t word = loadLittleEndian64(bytes) ^ crc;
    return tables[7][word & 0xFFu] ^ tables[6][(word >> 8) & 0xFFu] ^
           tables[5][(word >> 16) & 0xFFu] ^ tables[4][(word >> 24) & 0xFFu] ^
           tables[3][(word >> 32) & 0xFFu] ^ tables[2][(word >> 40) & 0xFFu] ^
           tables[1][(word >> 48) & 0xFFu] ^ tables[0][word >> 56];
}

// Product of two polynomials modulo the generator, both in the reflected
// representation (the most significant bit is x^0).
std::uint32_t multiplyModulo(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if (b & 0x80000000u) product ^= a;
        b <<= 1;
        a = (a >> 1) ^ ((a & 1u) ? POLYNOMIAL : 0u);
    }
    return product;
}

// x^(8 * byteCount) modulo the generator: what a register is multiplied by
// when byteCount zero bytes pass through it.
std::uint32_t zeroBytesOperator(std::size_t byteCount) {
    std::uint32_t result = 0x80000000u;  // x^0
    std::uint32_t square = 0x00800000u;  // x^8
    for (; byteCount != 0; byteCount >>= 1) {
        if (byteCount & 1u) result = multiplyModulo(result, square);
        square = multiplyModulo(square, square);
    }
    return result;
}

// Below this lane length splitting does not pay for the combination.
constexpr std::size_t MINIMUM_LANE = 512;

}  // namespace

std::uint32_t zpkCrc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc) {
    // A single register update chain is bound by the latency of its table
    // lookups. Large buffers are cut into four lanes whose registers advance
    // independently (lanes 1 to 3 start from 0); the register is linear, so
    // the whole CRC is lane 0 moved past the length of each later lane and
    // added to it: crc(A || B) = crc(A) * x^(8|B|) + crc0(B).
    const std::size_t lane = length / 32 * 8;
    if (lane >= MINIMUM_LANE) {
        const std::uint8_t* lane1 = data + lane;
        const std::uint8_t* lane2 = lane1 + lane;
        const std::uint8_t* lane3 = lane2 + lane;
        std::uint32_t crc1 = 0;
        std::uint32_t crc2 = 0;
        std::uint32_t crc3 = 0;
        for (std::size_t offset = 0; offset < lane; offset += 8) {
            crc = update8(crc, data + offset);
            crc1 = update8(crc1, lane1 + offset);
            crc2 = update8(crc2, lane2 + offset);
            crc3 = update8(crc3, lane3 + offset);
        }
        const std::uint32_t shift = zeroBytesOperator(lane);
        crc = multiplyModulo(crc, shift) ^ crc1;
        crc = multiplyModulo(crc, shift) ^ crc2;
        crc = multiplyModulo(crc, shift) ^ crc3;
        data += 4 * lane;
        length -= 4 * lane;
    }
    for (; length >= 8; data += 8, length -= 8) crc = update8(crc, data);
    for (; length > 0; ++data, --length) crc = (crc >> 8) ^ tables[0][(crc ^ *data) & 0xFFu];
    return crc;
}

}  // namespace vesk::zpkv3
