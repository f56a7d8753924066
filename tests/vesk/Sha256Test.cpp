/*
 * Tests Sha256 against published digests and padding-edge lengths, with each case run on each
 * compression. Bytes can be given at once through hash, in pieces through update and finish, or as
 * equal-length messages through hashEach. finish leaves the object ready for a new message, and
 * reset drops pending input. Where the CPU has SHA extensions, both compressions must agree on
 * random data, and the default constructor must pick the faster one.
 */
#include "vesk/Sha256.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

std::string hex(const Sha256::Digest& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        // High nibble first in lower case, so byte 0xAB gives "ab".
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Bytes (i * 31 + 7) mod 256: a message without long runs of one value.
std::vector<std::uint8_t> pattern(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t index = 0; index < length; ++index) {
        // The product is truncated to a byte: index 9 gives 286, stored as 30.
        bytes[index] = static_cast<std::uint8_t>(index * 31 + 7);
    }
    return bytes;
}

struct DigestCase {
    const char* name;
    std::vector<std::uint8_t> message;
    const char* digest;
};

// The first four are the examples of FIPS 180-4; the rest sit on both sides of
// the point where the padding needs a second final block (56 bytes of
// remainder) and of the block boundary.
std::vector<DigestCase> digestCases() {
    // 55 bytes, plus the 0x80 byte and the 8-byte length, fill 64 exactly. 56 bytes need 65, which
    // spills into a second block.
    return {
        {"empty", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", bytesOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two-block message of 56 bytes",
         bytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"message of 112 bytes",
         bytesOf("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnop"
                 "qrsmnopqrstnopqrstu"),
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"55 bytes: length fits the last block", pattern(55),
         "8aa994584139d128848eeebc4e815639ba5ab6e6e39574195a63ac4f14f7c43b"},
        {"56 bytes: length needs a second block", pattern(56),
         "ad574708f75c044c9b85de64cb568ee7711ff4f36448c6242f053ba8f6cc2b63"},
        {"63 bytes", pattern(63), "280ed3e8ff1df845b2e7dfe6ac6cee817bef20e783cc65abc41b818b4d2fe076"},
        {"64 bytes: one whole block", pattern(64),
         "c6ab9724ade5b6a7a1edfffb12f3aa9181351355af8fd08c919952ad211339dd"},
        {"65 bytes", pattern(65), "788367c73c7ddf4c53f65e68cc0d943e6227ab55b0e78ba63ace822b1c6301c0"},
        {"119 bytes: second block remainder 55", pattern(119),
         "3d610547d68216dedf7435a4fb6260353911f6b3fd3f18805ddb8be285d726fe"},
        {"120 bytes: second block remainder 56", pattern(120),
         "1f80156a804cb7862ad113e8200e9d74499723e7c7854d5f48776d3148e09656"},
        {"128 bytes: two whole blocks", pattern(128),
         "cc548ca2dec1f6fe4f58b2e27aa9c7521607df1130d140b55a4dad0665302356"},
    };
}

using Compression = Sha256::Compression;

// Every case runs on each compression; the one of the SHA extensions only
// where the CPU has them.
class Sha256Test : public ::testing::TestWithParam<Compression> {
protected:
    void SetUp() override {
        // Only the requested compression is checked, so the portable runs stay on CPUs without the
        // extensions.
        if (!Sha256::isAvailable(GetParam())) {
            GTEST_SKIP() << "this CPU has no SHA extensions; only the portable compression is tested";
        }
    }

    Sha256 makeHash() const {
        Sha256 sha(GetParam());
        // This holds only because SetUp skipped unavailable compressions, since the constructor
        // otherwise falls back.
        EXPECT_EQ(sha.compression(), GetParam());
        return sha;
    }
};

TEST_P(Sha256Test, WholeMessagesGiveThePublishedDigests) {
    for (const auto& c : digestCases()) {
        EXPECT_EQ(hex(Sha256::hash(c.message.data(), c.message.size(), GetParam())), c.digest) << c.name;
    }
}

TEST_P(Sha256Test, PiecesOfEverySizeGiveTheSameDigest) {
    for (const auto& c : digestCases()) {
        const std::size_t length = c.message.size();
        // Every piece size from 1 to the whole length is tried. The empty message gets no run
        // here, because the loop never starts.
        for (std::size_t piece = 1; piece <= length; ++piece) {
            Sha256 sha = makeHash();
            for (std::size_t offset = 0; offset < length; offset += piece) {
                sha.update(c.message.data() + offset, std::min(piece, length - offset));
                // A zero-length update after each piece must leave the state unchanged.
                sha.update(c.message.data() + offset, 0);
            }
            EXPECT_EQ(hex(sha.finish()), c.digest) << c.name << ", pieces of " << piece;
        }
    }
}

TEST_P(Sha256Test, MillionTimesTheLetterA) {
    const std::vector<std::uint8_t> thousand(1000, 'a');
    Sha256 sha = makeHash();
    // 1000 updates of 1000 bytes give the million-'a' example.
    for (int index = 0; index < 1000; ++index) sha.update(thousand.data(), thousand.size());
    EXPECT_EQ(hex(sha.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST_P(Sha256Test, FinishLeavesTheObjectReadyForTheNextMessage) {
    const auto abc = bytesOf("abc");
    Sha256 sha = makeHash();
    sha.update(abc.data(), abc.size());
    sha.finish();
    // The first digest is discarded. A finish with no update since then must give the
    // empty-message digest, so the previous finish cleared the state.
    EXPECT_EQ(hex(sha.finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    sha.update(abc.data(), abc.size());
    EXPECT_EQ(hex(sha.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_P(Sha256Test, ResetDiscardsWhatWasTakenIn) {
    const auto abc = bytesOf("abc");
    const auto noise = pattern(100);
    Sha256 sha = makeHash();
    sha.update(noise.data(), noise.size());
    sha.reset();
    sha.update(abc.data(), abc.size());
    EXPECT_EQ(hex(sha.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_P(Sha256Test, HashingEachOfManyMessagesGivesTheirOwnDigests) {
    // Lengths on both sides of the most that fits one block with its padding
    // (55 bytes), and counts of none, one and several.
    for (const std::size_t length : {0, 1, 32, 55, 56, 64, 100}) {
        for (const std::size_t count : {0, 1, 2, 5}) {
            const auto messages = pattern(length * count);
            // One byte past the last digest holds 0xEE as a guard, and with count 0 the buffer is
            // just that byte.
            std::vector<std::uint8_t> digests(Sha256::DigestSize * count + 1, 0xEE);
            // Messages lie back to back, length bytes each. Digest i lands at i * DigestSize.
            Sha256::hashEach(messages.data(), length, count, digests.data(), GetParam());
            for (std::size_t index = 0; index < count; ++index) {
                // Each expected digest comes from the portable single-message hash of that slice.
                Sha256::Digest expected = Sha256::hash(messages.data() + index * length, length, Compression::Portable);
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), digests.begin() + index * Sha256::DigestSize))
                    << "length " << length << ", message " << index << " of " << count;
            }
            EXPECT_EQ(digests.back(), 0xEE) << "nothing is written past the last digest";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachCompression, Sha256Test,
                         ::testing::Values(Compression::Portable, Compression::ShaExtensions),
                         [](const ::testing::TestParamInfo<Compression>& info) {
                             return info.param == Compression::Portable ? "Portable" : "ShaExtensions";
                         });

// Bytes from a fixed-seed generator, so a failure repeats.
std::vector<std::uint8_t> randomBytes(std::size_t length, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(length);
    // Each byte is the top eight bits of a 32-bit draw.
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator() >> 24);
    return bytes;
}

class Sha256CompressionAgreementTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Sha256::isAvailable(Compression::ShaExtensions)) {
            GTEST_SKIP() << "this CPU has no SHA extensions; there is no second compression to compare";
        }
    }
};

TEST_F(Sha256CompressionAgreementTest, BothCompressionsAgreeOnEveryLengthUpTo300) {
    for (std::size_t length = 0; length <= 300; ++length) {
        // Each length gets its own seed, so the lengths do not share a prefix.
        const auto message = randomBytes(length, static_cast<std::uint32_t>(length) + 1);
        EXPECT_EQ(hex(Sha256::hash(message.data(), length, Compression::ShaExtensions)),
                  hex(Sha256::hash(message.data(), length, Compression::Portable)))
            << "length " << length;
    }
}

TEST_F(Sha256CompressionAgreementTest, BothCompressionsAgreeOnOneMebibyte) {
    // Fed in uneven pieces as well as whole, so that whole blocks are taken
    // both straight from the caller's bytes and through the block buffer.
    const auto message = randomBytes(std::size_t{1} << 20, 20);
    const std::string portable = hex(Sha256::hash(message.data(), message.size(), Compression::Portable));
    EXPECT_EQ(hex(Sha256::hash(message.data(), message.size(), Compression::ShaExtensions)), portable);
    Sha256 pieces(Compression::ShaExtensions);
    // The piece sizes run 1, 4, 13, 40, 121, 364, 93 and so on, always between 1 and 1000. The
    // last piece is clamped to what remains.
    for (std::size_t offset = 0, piece = 1; offset < message.size(); offset += piece, piece = piece * 3 % 1000 + 1) {
        pieces.update(message.data() + offset, std::min(piece, message.size() - offset));
    }
    EXPECT_EQ(hex(pieces.finish()), portable);
}

TEST(Sha256SelectionTest, TheDefaultRunsOnTheFastestCompressionTheCpuHas) {
    // This is the compression the default constructor must choose.
    const Compression fastest = Sha256::isAvailable(Compression::ShaExtensions) ? Compression::ShaExtensions
                                                                                : Compression::Portable;
    EXPECT_EQ(Sha256::fastestCompression(), fastest);
    EXPECT_EQ(Sha256().compression(), fastest);
    // asking for a compression the CPU cannot run gives one it can
    EXPECT_EQ(Sha256(Compression::ShaExtensions).compression(), fastest);
    EXPECT_EQ(Sha256(Compression::Portable).compression(), Compression::Portable);
}

}  // namespace
}  // namespace vesk
