/*
 * Checks DecryptDataSource::incrementCounter on its 32-byte counter, treated as little-endian.
 * Byte 0 takes the add, each byte that wraps from 0xFF to 0x00 carries into the next, the carry
 * stops at the first byte that does not wrap, and a carry out of byte 31 is dropped.
 */
#include <gtest/gtest.h>

#include "vesk/zpkv3/DecryptDataSource.h"

namespace vesk::zpkv3 {
namespace {

using Counter = DecryptDataSource::Counter;

// Sets the first bytes from lowBytes and fills the rest with rest, so {0xFF} with rest 0 is 0xFF
// followed by 31 zero bytes.
Counter counterOf(std::initializer_list<std::uint8_t> lowBytes, std::uint8_t rest = 0) {
    Counter counter;
    counter.fill(rest);
    std::copy(lowBytes.begin(), lowBytes.end(), counter.begin());
    return counter;
}

TEST(CounterIncrementTest, CarriesFromByteZeroUpward) {
    struct Case {
        const char* name;
        Counter before;
        Counter after;
    } cases[] = {
        {"plain add", counterOf({0x00}), counterOf({0x01})},
        {"low byte only", counterOf({0x7F, 0xFF}), counterOf({0x80, 0xFF})},
        {"carry into byte 1", counterOf({0xFF, 0x00}), counterOf({0x00, 0x01})},
        {"carry through two bytes", counterOf({0xFF, 0xFF, 0x00}), counterOf({0x00, 0x00, 0x01})},
        {"carry stops at the first byte that does not wrap",
         counterOf({0xFF, 0xFF, 0x41, 0xFF}), counterOf({0x00, 0x00, 0x42, 0xFF})},
        {"all bytes wrap and the carry out of byte 31 is dropped", counterOf({}, 0xFF), Counter{}},
    };
    for (const auto& c : cases) {
        Counter counter = c.before;
        DecryptDataSource::incrementCounter(counter);
        EXPECT_EQ(counter, c.after) << c.name;
    }

    // Bytes 0 to 30 all wrap, so the carry runs 31 places and lands in the top byte: 0x07 becomes
    // 0x08.
    Counter topCarry{};
    topCarry.fill(0xFF);
    topCarry[31] = 0x07;
    DecryptDataSource::incrementCounter(topCarry);
    Counter expected{};
    expected[31] = 0x08;
    EXPECT_EQ(topCarry, expected) << "carry reaches byte 31";
}

}  // namespace
}  // namespace vesk::zpkv3
