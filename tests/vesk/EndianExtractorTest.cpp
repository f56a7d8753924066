/*
 * Tests PayloadExtractor, which reads big-endian integers, bools, chars and byte arrays from a
 * counted byte buffer through operator>> and readBytes. A table of cases runs each read lambda
 * against a fresh reader over its input and checks three outcomes: the text the lambda built,
 * failed() and remaining(). The cases fix the rules callers rely on. A read needing more bytes
 * than remain consumes nothing and leaves its target as it was. The failure is sticky, so later
 * reads of any width are refused. Values read before the failure keep what they got. A second test
 * shows the reader is bounded by the count it is given.
 */
#include "vesk/EndianExtractor.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each case reads from its bytes and records what it got as text, so one table
// covers values, untouched targets and the cursor.
TEST(EndianExtractorTest, ReadsBigEndianWithinTheBytes) {
    // Per case: the input bytes, a read that renders its result as text, the expected text,
    // whether the reader ends failed, and how many bytes it should still hold.
    struct Case {
        const char* name;
        Bytes input;
        // The cases' generic lambdas take auto& and are only ever called with a PayloadExtractor.
        std::function<std::string(PayloadExtractor&)> read;
        std::string expected;
        bool failed;
        std::uint32_t remaining;
    } cases[] = {
        {"unsigned byte", {0xAB, 0x01},
         [](auto& r) { std::uint8_t v = 0; r >> v; return std::to_string(v); }, "171", false, 1},
        {"signed byte", {0xFF},
         [](auto& r) { std::int8_t v = 0; r >> v; return std::to_string(v); }, "-1", false, 0},
        {"char", {0x41},
         [](auto& r) { char v = 0; r >> v; return std::string(1, v); }, "A", false, 0},
        {"bool zero is false", {0x00},
         [](auto& r) { bool v = true; r >> v; return std::to_string(v); }, "0", false, 0},
        {"bool one is true", {0x01},
         [](auto& r) { bool v = false; r >> v; return std::to_string(v); }, "1", false, 0},
        {"bool 0x7F is true", {0x7F},
         [](auto& r) { bool v = false; r >> v; return std::to_string(v); }, "1", false, 0},
        {"16-bit, high byte first", {0x01, 0x02, 0x03},
         [](auto& r) { std::uint16_t v = 0; r >> v; return std::to_string(v); }, "258", false, 1},
        {"signed 16-bit", {0xFF, 0xFE},
         [](auto& r) { std::int16_t v = 0; r >> v; return std::to_string(v); }, "-2", false, 0},
        {"32-bit, most significant first", {0x11, 0x22, 0x33, 0x44},
         [](auto& r) { std::uint32_t v = 0; r >> v; return std::to_string(v); }, "287454020", false, 0},
        {"byte array in order", {9, 8, 7, 6},
         [](auto& r) {
             // A std::array is filled in element order, so taking three of the four bytes leaves
             // remaining at 1.
             std::array<std::uint8_t, 3> v{};
             r >> v;
             return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]);
         },
         "9,8,7", false, 1},
        {"runtime byte run", {1, 2, 3},
         [](auto& r) {
             // readBytes takes a run whose length is known only at run time; reading all three
             // bytes leaves 0.
             std::uint8_t v[3] = {};
             r.readBytes(v, 3);
             return std::to_string(v[0]) + "," + std::to_string(v[2]);
         },
         "1,3", false, 0},
        {"exactly the bytes available", {1, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07},
         [](auto& r) {
             std::uint8_t a = 0;
             std::uint16_t b = 0;
             std::uint32_t c = 0;
             // The chained reads use up all seven bytes: a is 1, b is 0x0203 = 515 and c is
             // 0x04050607 = 67438087.
             r >> a >> b >> c;
             return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
         },
         "1,515,67438087", false, 0},
        {"byte from nothing leaves the target", {},
         [](auto& r) { std::uint8_t v = 42; r >> v; return std::to_string(v); }, "42", true, 0},
        {"bool from nothing leaves the target", {},
         [](auto& r) { bool v = true; r >> v; return std::to_string(v); }, "1", true, 0},
        {"16-bit from one byte consumes nothing", {0x01},
         [](auto& r) { std::uint16_t v = 7; r >> v; return std::to_string(v); }, "7", true, 1},
        {"32-bit from three bytes consumes nothing", {1, 2, 3},
         [](auto& r) { std::uint32_t v = 7; r >> v; return std::to_string(v); }, "7", true, 3},
        {"array longer than the bytes leaves the target", {1, 2},
         [](auto& r) {
             // The elements are preset to 5 to show that a refused array read writes none of them,
             // not even the two bytes available.
             std::array<std::uint8_t, 3> v{5, 5, 5};
             r >> v;
             return std::to_string(v[0]) + std::to_string(v[1]) + std::to_string(v[2]);
         },
         "555", true, 2},
        {"every width refused after a failure", {1, 2, 3},
         [](auto& r) {
             std::uint32_t wide = 9;
             std::uint8_t narrow = 9;
             bool flag = false;
             std::uint16_t middle = 9;
             std::array<std::uint8_t, 1> one{9};
             // The 4-byte read fails on three bytes. Every later read is then refused, even the
             // one-byte reads that would fit, so the targets keep 9, 9, 0, 9, 9 ("99099") and all
             // 3 bytes remain.
             r >> wide >> narrow >> flag >> middle >> one;
             return std::to_string(wide) + std::to_string(narrow) + std::to_string(flag) +
                    std::to_string(middle) + std::to_string(one[0]);
         },
         "99099", true, 3},
        {"values read before the failure stay", {0x01, 0x02, 0x03},
         [](auto& r) {
             std::uint16_t first = 0;
             std::uint16_t second = 7;
             // first takes 0x0102 = 258. second needs two bytes but only one is left, so it keeps
             // 7 and remaining stays 1.
             r >> first >> second;
             return std::to_string(first) + "," + std::to_string(second);
         },
         "258,7", true, 1},
        {"the read after an exact end fails", {0x01},
         [](auto& r) {
             std::uint8_t first = 0;
             std::uint8_t second = 7;
             // Reading the only byte empties the buffer without failing; only the next read sets
             // failed.
             r >> first >> second;
             return std::to_string(first) + "," + std::to_string(second);
         },
         "1,7", true, 0},
    };
    // Each case gets a fresh reader, so no failure carries over from one case to the next.
    for (const auto& c : cases) {
        // The constructor takes a 32-bit count, hence the cast from size_t.
        PayloadExtractor reader(c.input.data(), static_cast<std::uint32_t>(c.input.size()));
        EXPECT_EQ(c.read(reader), c.expected) << c.name;
        EXPECT_EQ(reader.failed(), c.failed) << c.name;
        EXPECT_EQ(reader.remaining(), c.remaining) << c.name;
    }
}

// The count limits the reader: with 2 of the 4 bytes given, a 32-bit read fails, leaves the value
// at 5 and keeps both bytes.
TEST(EndianExtractorTest, ReadsOnlyTheCountGivenNotTheWholeBuffer) {
    const Bytes input = {0x01, 0x02, 0x03, 0x04};
    PayloadExtractor reader(input.data(), 2);
    std::uint32_t value = 5;
    reader >> value;
    EXPECT_EQ(value, 5u);
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.remaining(), 2u);
}

}  // namespace
}  // namespace vesk
