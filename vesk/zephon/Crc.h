#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk::zephon {

// CRC-16/SPI-FUJITSU: polynomial 0x1021, initial value 0x1D0F, not reflected,
// no final XOR (check value 0xE5CC). Pass the previous result as crc to
// continue over a further piece.
constexpr std::uint16_t CRC16_INITIAL = 0x1D0F;
std::uint16_t crc16(const std::uint8_t* data, std::size_t length, std::uint16_t crc = CRC16_INITIAL);

// CRC-8/MAXIM-DOW: reflected polynomial 0x8C, initial value 0, no final XOR
// (check value 0xA1).
std::uint8_t crc8(const std::uint8_t* data, std::size_t length, std::uint8_t crc = 0);

}  // namespace vesk::zephon
