/*
 * Computes the two checksums declared in Crc.h from 256-entry tables. The tables are built at
 * compile time by running the bitwise algorithm over every byte value, so each input byte then
 * costs one lookup.
 */
#include "vesk/zephon/Crc.h"

#include <array>

namespace vesk::zephon {
namespace {

constexpr std::array<std::uint16_t, 256> makeCrc16Table() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned index = 0; index < 256; ++index) {
        std::uint16_t value = static_cast<std::uint16_t>(index << 8);
        for (int bit = 0; bit < 8; ++bit) {
            value = static_cast<std::uint16_t>((value & 0x8000) ? (value << 1) ^ 0x1021 : value << 1);
        }
        table[index] = value;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> makeCrc8Table() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned index = 0; index < 256; ++index) {
        std::uint8_t value = static_cast<std::uint8_t>(index);
        for (int bit = 0; bit < 8; ++bit) {
            value = static_cast<std::uint8_t>((value & 1) ? (value >> 1) ^ 0x8C : value >> 1);
        }
        table[index] = value;
    }
    return table;
}

constexpr auto CRC16_TABLE = makeCrc16Table();
constexpr auto CRC8_TABLE = makeCrc8Table();

}  // namespace

std::uint16_t crc16(const std::uint8_t* data, std::size_t length, std::uint16_t crc) {
    for (std::size_t i = 0; i < length; ++i) {
        // This CRC is not reflected, so the top byte of the running value, combined with the next
        // byte, picks the entry and the rest shifts up by eight. Without a final XOR, a result
        // passed back as crc continues the sum, and a zero length returns crc unchanged.
        crc = static_cast<std::uint16_t>((crc << 8) ^ CRC16_TABLE[((crc >> 8) ^ data[i]) & 0xFF]);
    }
    return crc;
}

std::uint8_t crc8(const std::uint8_t* data, std::size_t length, std::uint8_t crc) {
    for (std::size_t i = 0; i < length; ++i) {
        // The value is eight bits and reflected, so the whole running value is the index and no
        // shift remains.
        crc = CRC8_TABLE[crc ^ data[i]];
    }
    return crc;
}

}  // namespace vesk::zephon
