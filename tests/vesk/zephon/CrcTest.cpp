/*
 * Checks the CRC-16 and CRC-8 helpers against fixed results for the nine digit characters and for
 * empty input, and checks that a CRC-16 can be carried across two pieces.
 */
#include "vesk/zephon/Crc.h"

#include <gtest/gtest.h>

namespace vesk::zephon {
namespace {

const std::uint8_t CHECK_INPUT[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(CrcTest, Crc16MatchesItsCheckValue) {
    EXPECT_EQ(crc16(CHECK_INPUT, sizeof CHECK_INPUT), 0xE5CC);
    EXPECT_EQ(crc16(CHECK_INPUT, 0), 0x1D0F);
}

TEST(CrcTest, Crc16ContinuesAcrossPieces) {
    // The CRC of the first four bytes is passed in as the starting value for the last five.
    EXPECT_EQ(crc16(CHECK_INPUT + 4, 5, crc16(CHECK_INPUT, 4)), 0xE5CC);
}

TEST(CrcTest, Crc8MatchesItsCheckValue) {
    EXPECT_EQ(crc8(CHECK_INPUT, sizeof CHECK_INPUT), 0xA1);
    EXPECT_EQ(crc8(CHECK_INPUT, 0), 0x00);
}

}  // namespace
}  // namespace vesk::zephon
