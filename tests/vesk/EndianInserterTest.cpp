/*
 * Tests EndianInserter, which appends big-endian values and byte runs to a caller's vector while a
 * byte limit allows. Each case builds a fresh writer over an empty vector with its own limit, runs
 * a write lambda, and checks the vector, failed() and remaining(). A value that does not fit in
 * the remaining room writes nothing. After that failure, every later write is refused, even one
 * that would fit. Bytes appended before the failure stay. A last test shows bytes the vector
 * already held are kept and new ones go after them.
 */
#include "vesk/EndianInserter.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EndianInserterTest, AppendsBigEndianWithinTheLimit) {
    // Per case: the byte limit, the writes, the bytes expected in the vector, whether the writer
    // ends failed, and the room left.
    struct Case {
        const char* name;
        std::uint32_t limit;
        std::function<void(EndianInserter&)> write;
        Bytes expected;
        bool failed;
        std::uint32_t remaining;
    } cases[] = {
        {"unsigned byte", 10, [](auto& w) { w << std::uint8_t{0xAB}; }, {0xAB}, false, 9},
        {"signed byte", 10, [](auto& w) { w << std::int8_t{-1}; }, {0xFF}, false, 9},
        {"char", 10, [](auto& w) { w << 'A'; }, {0x41}, false, 9},
        {"bool true and false", 10, [](auto& w) { w << true << false; }, {0x01, 0x00}, false, 8},
        {"16-bit 258, high byte first", 10, [](auto& w) { w << std::uint16_t{258}; }, {0x01, 0x02}, false, 8},
        {"signed 16-bit", 10, [](auto& w) { w << std::int16_t{-2}; }, {0xFF, 0xFE}, false, 8},
        {"32-bit 258, most significant first", 10, [](auto& w) { w << std::uint32_t{258}; },
         {0x00, 0x00, 0x01, 0x02}, false, 6},
        {"32-bit all bytes distinct", 10, [](auto& w) { w << std::uint32_t{0x11223344}; },
         {0x11, 0x22, 0x33, 0x44}, false, 6},
        {"byte array in array order", 10,
         [](auto& w) { w << std::array<std::uint8_t, 3>{9, 8, 7}; }, {9, 8, 7}, false, 7},
        {"runtime byte run", 10,
         [](auto& w) {
             // A run whose length is known at run time: three bytes against a limit of 10 leave 7.
             const std::uint8_t run[] = {1, 2, 3};
             w.appendBytes(run, 3);
         },
         {1, 2, 3}, false, 7},
        {"empty run at the limit", 0, [](auto& w) { w.appendBytes(nullptr, 0); }, {}, false, 0},
        {"exactly filling the limit", 7,
         [](auto& w) { w << std::uint8_t{1} << std::uint16_t{0x0203} << std::uint32_t{0x04050607}; },
         {1, 2, 3, 4, 5, 6, 7}, false, 0},
        {"byte with no room", 0, [](auto& w) { w << std::uint8_t{1}; }, {}, true, 0},
        {"16-bit with one byte of room, then a byte that would fit", 1,
         [](auto& w) { w << std::uint16_t{258} << std::uint8_t{1}; }, {}, true, 1},
        {"32-bit with three bytes of room", 3, [](auto& w) { w << std::uint32_t{258}; }, {}, true, 3},
        {"array larger than the room", 2,
         [](auto& w) { w << std::array<std::uint8_t, 3>{9, 8, 7}; }, {}, true, 2},
        {"bytes before the failure stay", 3,
         [](auto& w) { w << std::uint16_t{0x0102} << std::uint16_t{0x0304} << std::uint8_t{5}; },
         {0x01, 0x02}, true, 1},
        {"every width refused after a failure", 100,
         [](auto& w) {
             // Asking for 101 bytes against a limit of 100 fails and appends nothing. The
             // following writes of each width, and even the empty run, are all refused, and
             // remaining stays at 100.
             w.appendBytes(nullptr, 101);
             w << std::uint8_t{1} << true << std::uint16_t{2} << std::uint32_t{3}
               << std::array<std::uint8_t, 1>{4};
             w.appendBytes(nullptr, 0);
         },
         {}, true, 100},
    };
    // A new vector and writer for each case, so one case's failure cannot affect another.
    for (const auto& c : cases) {
        Bytes target;
        // The limit is the number of bytes this writer may append to target.
        EndianInserter writer(target, c.limit);
        c.write(writer);
        EXPECT_EQ(target, c.expected) << c.name;
        EXPECT_EQ(writer.failed(), c.failed) << c.name;
        EXPECT_EQ(writer.remaining(), c.remaining) << c.name;
    }
}

TEST(EndianInserterTest, KeepsWhatTheVectorHeldAndAppendsAtItsEnd) {
    Bytes target = {0xEE, 0xFF};
    // The limit is far above the two bytes written, so only the position of the appended bytes is
    // under test.
    EndianInserter writer(target, 2147483647);
    writer << std::uint16_t{0x0102};
    EXPECT_EQ(target, (Bytes{0xEE, 0xFF, 0x01, 0x02}));
    EXPECT_FALSE(writer.failed());
}

}  // namespace
}  // namespace vesk
