/*
 * Checks zpkCrc32 against a plain bitwise CRC-32 loop with no initial or final inversion: known
 * values, many lengths at several start offsets, and that a value computed in pieces, each piece
 * starting from the previous result, equals the value of the whole buffer.
 */
#include "vesk/zpkv3/ZpkCrc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vesk::zpkv3 {
namespace {

// The definition, one byte at a time, bit by bit.
std::uint32_t referenceCrc(const std::uint8_t* data, std::size_t length, std::uint32_t crc) {
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // Reflected update: the low bit decides whether the polynomial 0xEDB88320 is xored in
        // after the right shift, eight times per byte.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

// Deterministic pseudo-random bytes from a linear congruential step, taking the top byte of each
// state, so a failing length or offset can be reproduced.
std::vector<std::uint8_t> noise(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    std::uint32_t state = 0x12345678u;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = std::uint8_t(state >> 24);
    }
    return bytes;
}

TEST(ZpkCrc32Test, KnownValues) {
    const char* digits = "123456789";
    EXPECT_EQ(zpkCrc32(reinterpret_cast<const std::uint8_t*>(digits), std::strlen(digits)), 0x2DFD2D88u);
    EXPECT_EQ(zpkCrc32(nullptr, 0), 0u);
    // An empty input returns the start value unchanged, so a running value passes through
    // zero-length pieces.
    EXPECT_EQ(zpkCrc32(nullptr, 0, 0xDEADBEEFu), 0xDEADBEEFu);
    const std::uint8_t one = 0x01;
    EXPECT_EQ(zpkCrc32(&one, 1), 0x77073096u);  // the second entry of the common table
}

TEST(ZpkCrc32Test, MatchesDefinitionForEveryLengthAndAlignment) {
    // Lengths around the split into lanes and their tails; odd start offsets
    // make the word loads unaligned.
    const auto bytes = noise(70000);
    const std::size_t lengths[] = {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 2047, 2048, 2049, 2055,
                                   4096, 4103, 32768, 65535, 69990};
    for (const std::size_t offset : {0, 1, 3, 7}) {
        for (const std::size_t length : lengths) {
            EXPECT_EQ(zpkCrc32(bytes.data() + offset, length, 0x5A5A5A5Au),
                      referenceCrc(bytes.data() + offset, length, 0x5A5A5A5Au))
                << "offset " << offset << ", length " << length;
        }
    }
}

TEST(ZpkCrc32Test, PiecesContinueTheRunningValue) {
    const auto bytes = noise(100000);
    const std::uint32_t whole = zpkCrc32(bytes.data(), bytes.size());
    for (const std::size_t cut : {1, 5000, 33333, 99999}) {
        // The CRC of the first cut bytes, passed as the start value for the rest, must give the
        // CRC of the whole buffer.
        const std::uint32_t first = zpkCrc32(bytes.data(), cut);
        EXPECT_EQ(zpkCrc32(bytes.data() + cut, bytes.size() - cut, first), whole) << "cut at " << cut;
    }
    EXPECT_EQ(whole, referenceCrc(bytes.data(), bytes.size(), 0));
}

}  // namespace
}  // namespace vesk::zpkv3
