/*
 * Tests the zero-delimited codec. It builds frame content from a length field, the type byte, the
 * payload and a big-endian CRC-16 over everything before it, then byte-stuffs that content so that
 * the only zero on the wire is the closing delimiter. The GOLDEN table pins exact wire bytes for
 * both directions, and unstuff undoes the stuffing on its own so tests can inspect the length
 * field. The remaining tests cover block boundaries, size limits, appending to held output,
 * streams split at every point, flipped bits and malformed input, with DecodeHarness collecting
 * frames and RecordingNotifier counting reports.
 */
#include "vesk/zephon/Mcobs1Codec.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "fixtures/CodecHarness.h"
#include "fixtures/RecordingNotifier.h"
#include "vesk/zephon/Crc.h"
#include "vesk/zephon/Notifier.h"

namespace vesk::zephon {
namespace {

using kelo::test::Bytes;
using kelo::test::bytesOf;
using kelo::test::concat;
using kelo::test::DecodeHarness;
using kelo::test::encodeFrame;
using kelo::test::ReceivedFrame;
using kelo::test::RecordingNotifier;
using kelo::test::firstIndices;
using kelo::test::sweepEveryFlippedBit;
using kelo::test::sweepEverySplit;
using kelo::test::SweepRun;

constexpr std::uint8_t CODEC = NotifySource::CODEC;

std::unique_ptr<Codec> makeCodec() { return std::make_unique<Mcobs1Codec>(); }

// Plain byte unstuffing of one delimited frame, written apart from the codec
// so that the two cannot share a mistake.
Bytes unstuff(const Bytes& wire) {
    Bytes content;
    std::size_t index = 0;
    // Each code byte c is followed by c-1 data bytes and, unless c is 0xFF, stands for one zero
    // after them, and the loop stops at the first delimiter. Worked on the second golden frame: 04
    // gives 03 FF 02 and a zero, then 04 gives 14 68 6A and a zero.
    while (index < wire.size() && wire[index] != 0x00) {
        const std::uint8_t code = wire[index++];
        for (int i = 1; i < code; ++i) {
            content.push_back(wire[index++]);
        }
        if (code != 0xFF) {
            content.push_back(0x00);
        }
    }
    content.pop_back();  // the zero the final block stands for
    return content;
}

// One hand-worked frame: the type and payload to encode and the exact stuffed bytes expected,
// delimiter included.
struct Golden {
    const char* name;
    std::uint8_t type;
    Bytes payload;
    Bytes wire;
};

// Worked by hand from the frame layout: content, CRC-16 (init 0x1D0F) and stuffing.
const Golden GOLDEN[] = {
    {"text payload", 0xFF, bytesOf("abc"),
     {0x08,                    // code: 7 bytes follow, no zero
      0x03, 0xFF,              // length 3, type
      0x61, 0x62, 0x63,        // "abc"
      0xC9, 0x69,              // CRC
      0x00}},                  // delimiter
    {"control message with a zero", 0xFF, {0x02, 0x00, 0x14},
     {0x04, 0x03, 0xFF, 0x02,  // block up to the zero
      0x04, 0x14, 0x68, 0x6A,  // 0x14, CRC 0x686A
      0x00}},
    {"empty payload", 0xFF, {},
     {0x01,                    // length byte 0x00
      0x04, 0xFF, 0x9A, 0x30,  // type, CRC
      0x00}},
    {"zeros only", 0xF4, {0x00, 0x00},
     {0x03, 0x02, 0xF4,        // length 2, tunnel data
      0x01,                    // second payload zero
      0x03, 0xDC, 0xEA,        // CRC 0xDCEA
      0x00}},
};

// Each golden frame is encoded by a fresh codec, which must raise no report while encoding.
TEST(Mcobs1CodecTest, EncodesGoldenFrames) {
    for (const Golden& golden : GOLDEN) {
        RecordingNotifier notifier;
        Mcobs1Codec codec;
        EXPECT_EQ(encodeFrame(codec, notifier, golden.type, golden.payload), golden.wire)
            << golden.name;
        EXPECT_TRUE(notifier.reports().empty()) << golden.name;
    }
}

TEST(Mcobs1CodecTest, DecodesGoldenFrames) {
    for (const Golden& golden : GOLDEN) {
        RecordingNotifier notifier;
        Mcobs1Codec codec;
        DecodeHarness harness(codec, notifier);
        harness.feed(golden.wire);
        ASSERT_EQ(harness.frames().size(), 1u) << golden.name;
        EXPECT_EQ(harness.frames()[0], (ReceivedFrame{golden.type, golden.payload}))
            << golden.name;
        EXPECT_EQ(notifier.counted(CODEC, NotifyCount::FRAME_STARTED), 1u) << golden.name;
        // Apart from the frame start, decoding a good frame reports nothing.
        EXPECT_EQ(notifier.reports().size(), 1u) << golden.name;
    }
}

TEST(Mcobs1CodecTest, FullFinalBlockIsFollowedByACodeOne) {
    // two length bytes, type and 249 payload bytes of 0x11 make, with the
    // CRC 0xBB25, exactly 254 non-zero content bytes
    const Bytes payload(249, 0x11);
    RecordingNotifier notifier;
    Mcobs1Codec codec;
    const Bytes wire = encodeFrame(codec, notifier, 0xFF, payload);
    // The 254 content bytes hold no zero and make one full block with code 0xFF, which implies no
    // zero. A code 0x01 must therefore follow to stand for the final zero: 1 + 254 + 1 + 1
    // delimiter = 257 bytes.
    ASSERT_EQ(wire.size(), 257u);
    // 249 is 0xF9, too big for one length byte, so it goes out as 0x81 0x79 (0x80 | 249 >> 7, then
    // 249 & 0x7F), between the 0xFF code byte and the 0xFF type.
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 4), (Bytes{0xFF, 0x81, 0x79, 0xFF}));
    EXPECT_EQ(Bytes(wire.end() - 4, wire.end()), (Bytes{0xBB, 0x25, 0x01, 0x00}));

    // The same codec instance decodes what it just encoded.
    DecodeHarness harness(codec, notifier);
    harness.feed(wire);
    ASSERT_EQ(harness.frames().size(), 1u);
    EXPECT_EQ(harness.frames()[0].payload, payload);
}

TEST(Mcobs1CodecTest, LengthFieldWidthAndLimits) {
    struct Case {
        const char* name;
        std::uint32_t length;
        Bytes lengthField;  // at the start of the content
    } cases[] = {
        {"127 fits one byte", 127, {0x7F}},
        {"128 needs two", 128, {0x81, 0x00}},
        {"largest", 16383, {0xFF, 0x7F}},
    };
    // Lengths under 128 take one byte. From 128 on, the first byte is 0x80 plus the high seven
    // bits and the second byte is the low seven, so 128 is 0x81 0x00 and 16383 (0x3FFF) is 0xFF
    // 0x7F.
    for (const Case& c : cases) {
        RecordingNotifier notifier;
        Mcobs1Codec codec;
        Bytes payload(c.length);
        for (std::uint32_t i = 0; i < c.length; ++i) {
            // i * 7 + 1 wraps to zero at i = 73 (73 * 7 + 1 = 512), so every case carries zeros
            // for the stuffing to remove.
            payload[i] = static_cast<std::uint8_t>(i * 7 + 1);  // zeros included
        }
        const Bytes wire = encodeFrame(codec, notifier, 0xF4, payload);
        const Bytes content = unstuff(wire);
        // Content is the payload plus the length field, the type byte and two CRC bytes, hence the
        // 3.
        ASSERT_EQ(content.size(), c.length + c.lengthField.size() + 3) << c.name;
        EXPECT_EQ(Bytes(content.begin(), content.begin() + c.lengthField.size()), c.lengthField)
            << c.name;
        EXPECT_EQ(wire.back(), 0x00) << c.name;
        // After stuffing, the closing delimiter is the only zero on the wire.
        EXPECT_EQ(std::count(wire.begin(), wire.end(), 0), 1) << c.name;

        DecodeHarness harness(codec, notifier);
        harness.feed(wire);
        ASSERT_EQ(harness.frames().size(), 1u) << c.name;
        EXPECT_EQ(harness.frames()[0], (ReceivedFrame{0xF4, payload})) << c.name;
    }
}

TEST(Mcobs1CodecTest, OversizePayloadIsNotEncodable) {
    RecordingNotifier notifier;
    Mcobs1Codec codec;
    StdVectorBuffer payload;
    // The payload is given 16384 committed bytes, one past the 16383 that two length bytes can
    // carry.
    payload.reserve(notifier, 16384);
    payload.commit(notifier, 16384);
    StdVectorBuffer output;
    kelo::test::fill(output, notifier, reinterpret_cast<const std::uint8_t*>("xy"), 2);
    // Encoding into output that already holds xy must refuse, leave both buffers as they were and
    // count one NOT_ENCODABLE.
    codec.encode(notifier, 0xFF, payload, output);
    EXPECT_EQ(kelo::test::held(output), bytesOf("xy"));
    EXPECT_EQ(payload.size(), 16384u);
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::NOT_ENCODABLE), 1u);
}

TEST(Mcobs1CodecTest, EncodeCommitsExactlyWhatItWrote) {
    // appending to held output must leave no reserved zeros between frames
    RecordingNotifier notifier;
    Mcobs1Codec codec;
    StdVectorBuffer payload;
    kelo::test::fill(payload, notifier, reinterpret_cast<const std::uint8_t*>("abc"), 3);
    StdVectorBuffer output;
    codec.encode(notifier, 0xFF, payload, output);
    codec.encode(notifier, 0xFF, payload, output);
    // Two appends of the same frame must give the golden bytes twice, back to back.
    EXPECT_EQ(kelo::test::held(output), concat({GOLDEN[0].wire, GOLDEN[0].wire}));
    EXPECT_TRUE(notifier.reports().empty());
}

TEST(Mcobs1CodecTest, EverySplitOfATwoFrameStreamDeliversBothFramesOnce) {
    // The two extra delimiters form empty frames between the real ones, which the decoder drops
    // without a report, so no split may count a discard.
    const Bytes stream = concat({GOLDEN[1].wire, {0x00, 0x00}, GOLDEN[0].wire});
    const std::vector<ReceivedFrame> expected = {{0xFF, GOLDEN[1].payload},
                                                 {0xFF, GOLDEN[0].payload}};
    sweepEverySplit(stream, makeCodec, [&](const SweepRun& run) {
        EXPECT_EQ(run.frames, expected) << run.where;
        EXPECT_EQ(run.notifier.counted(CODEC, NotifyCount::FRAME_DISCARDED), 0u) << run.where;
    });
}

TEST(Mcobs1CodecTest, ByteAtATimeDeliversTheFullBlockFrame) {
    RecordingNotifier notifier;
    Mcobs1Codec codec;
    const Bytes payload(249, 0x11);
    const Bytes wire = encodeFrame(codec, notifier, 0xFF, payload);
    DecodeHarness harness(codec, notifier);
    for (std::uint8_t byte : wire) {
        // Feeding one byte per call makes the decoder carry the full 0xFF block and the trailing
        // code 0x01 across calls.
        harness.feed(&byte, 1);
    }
    ASSERT_EQ(harness.frames().size(), 1u);
    EXPECT_EQ(harness.frames()[0].payload, payload);
}

TEST(Mcobs1CodecTest, EveryFlippedBitLosesOnlyItsOwnFrame) {
    // In every run the intact second golden frame follows the damaged one.
    const Bytes& damaged = GOLDEN[0].wire;
    // every byte but the delimiter
    sweepEveryFlippedBit(damaged, GOLDEN[1].wire, firstIndices(damaged.size() - 1), makeCodec,
                         [](const SweepRun& run, std::size_t) {
                             // a flip may create a delimiter and so split the damaged
                             // frame, but never lets it through and never costs the
                             // next frame
                             ASSERT_FALSE(run.frames.empty()) << run.where;
                             EXPECT_EQ(run.frames.back(), (ReceivedFrame{0xFF, GOLDEN[1].payload}))
                                 << run.where;
                             EXPECT_EQ(run.frames.size(), 1u) << run.where;
                         });
}

TEST(Mcobs1CodecTest, FlippedPayloadBitIsACrcMismatch) {
    Bytes stream = concat({GOLDEN[0].wire, GOLDEN[1].wire});
    stream[3] ^= 0x01;  // 'a' becomes '`'
    RecordingNotifier notifier;
    Mcobs1Codec codec;
    DecodeHarness harness(codec, notifier);
    harness.feed(stream);
    // A bad CRC is counted as a CRC mismatch rather than a discard, and the frame that follows is
    // unaffected.
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::CRC_MISMATCH), 1u);
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::FRAME_DISCARDED), 0u);
    ASSERT_EQ(harness.frames().size(), 1u);
    EXPECT_EQ(harness.frames()[0].payload, GOLDEN[1].payload);
}

TEST(Mcobs1CodecTest, MalformedInputIsDiscardedAndTheNextFrameArrives) {
    struct Case {
        const char* name;
        Bytes garbage;
        std::uint32_t discarded;
    } cases[] = {
        {"cut short by a delimiter inside a block", {0x08, 0x03, 0xFF, 0x61, 0x00}, 1},
        {"cut short at a block end", {0x03, 0x03, 0xFF, 0x00}, 1},
        {"second length byte with bit 7 set, rest ignored",
         {0x06, 0x81, 0x80, 0x05, 0x06, 0x07, 0x00}, 1},
        {"content after the CRC", {0x09, 0x03, 0xFF, 0x61, 0x62, 0x63, 0xC9, 0x69, 0x55, 0x00}, 1},
        {"a lone code byte", {0x01, 0x00}, 1},
        {"delimiters only", {0x00, 0x00, 0x00}, 0},
    };
    // Each garbage run comes before the first golden frame. A block cut short by a delimiter, a
    // second length byte with bit 7 set, a byte beyond what length and CRC account for, and
    // content too short for a CRC each count as one discard, while bare delimiters count none.
    for (const Case& c : cases) {
        RecordingNotifier notifier;
        Mcobs1Codec codec;
        DecodeHarness harness(codec, notifier);
        harness.feed(concat({c.garbage, GOLDEN[0].wire}));
        EXPECT_EQ(notifier.counted(CODEC, NotifyCount::FRAME_DISCARDED), c.discarded) << c.name;
        ASSERT_EQ(harness.frames().size(), 1u) << c.name;
        EXPECT_EQ(harness.frames()[0].payload, GOLDEN[0].payload) << c.name;
    }
}

TEST(Mcobs1CodecTest, DelimiterInsideABlockStartsNothingButTheNextByteDoes) {
    // the 0x00 cuts the first frame; 0x08 right after it opens the next one
    RecordingNotifier notifier;
    Mcobs1Codec codec;
    DecodeHarness harness(codec, notifier);
    // Code 0x05 promises four bytes, but only two arrive before the delimiter in the next call.
    harness.feed({0x05, 0x03, 0xFF});
    harness.feed(concat({{0x00}, GOLDEN[0].wire}));
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::FRAME_DISCARDED), 1u);
    // The count of two is one start at 0x05 and one at the golden frame's 0x08.
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::FRAME_STARTED), 2u);
    ASSERT_EQ(harness.frames().size(), 1u);
}

TEST(Mcobs1CodecTest, ShortLengthInATwoByteFieldIsCheckedWithoutItsSecondByte) {
    // length 3 sent as 0x80 0x03, CRC taken over both length bytes as some
    // senders would: the receiver leaves the second byte out and rejects it
    const std::uint8_t content[] = {0x80, 0x03, 0xFF, 0x61, 0x62, 0x63};
    // CRC over all six content bytes, both length bytes included.
    const std::uint16_t bothBytes = crc16(content, sizeof content);
    // Code 0x09 covers the eight non-zero bytes that follow: two length bytes, the type, three
    // payload bytes and two CRC bytes.
    Bytes wire = {0x09, 0x80, 0x03, 0xFF, 0x61, 0x62, 0x63,
                  static_cast<std::uint8_t>(bothBytes >> 8),
                  static_cast<std::uint8_t>(bothBytes & 0xFF), 0x00};
    // The single-block encoding is only valid if neither CRC byte is zero, so the test stops if
    // one is.
    ASSERT_NE(wire[7], 0x00);
    ASSERT_NE(wire[8], 0x00);
    RecordingNotifier notifier;
    Mcobs1Codec codec;
    DecodeHarness harness(codec, notifier);
    harness.feed(wire);
    EXPECT_TRUE(harness.frames().empty());
    // The receiver rejects the frame as a CRC mismatch, not as a discard.
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::CRC_MISMATCH), 1u);
}

}  // namespace
}  // namespace vesk::zephon
