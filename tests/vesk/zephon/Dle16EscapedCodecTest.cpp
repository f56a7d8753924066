/*
 * Tests the DLE-framed codec, whose frames are DLE STX, a sequence byte, a type byte, a two-byte
 * length, the payload with each 0x10 doubled, a two-byte CRC and DLE ETX. Encoding is checked
 * against hand-built bytes, and decoding goes through DecodeHarness, which collects delivered
 * frames. RecordingNotifier counts each report by source and kind. Each encoder numbers its frames
 * from zero, and a receiver reports a sequence it did not expect but still delivers that frame.
 * The sweep helpers replay a stream split at every point or with one bit flipped, and build their
 * codecs through makeCodec.
 */
#include "vesk/zephon/Dle16EscapedCodec.h"

#include <gtest/gtest.h>

#include "fixtures/CodecHarness.h"
#include "fixtures/RecordingNotifier.h"
#include "vesk/zephon/Notifier.h"

namespace vesk::zephon {
namespace {

using kelo::test::Bytes;
using kelo::test::concat;
using kelo::test::DecodeHarness;
using kelo::test::encodeFrame;
using kelo::test::ReceivedFrame;
using kelo::test::RecordingNotifier;
using kelo::test::firstIndices;
using kelo::test::sweepEveryFlippedBit;
using kelo::test::sweepEverySplit;
using kelo::test::SweepRun;

// Source argument for every counted() lookup in this file.
constexpr std::uint8_t CODEC = NotifySource::CODEC;

std::unique_ptr<Codec> makeCodec() { return std::make_unique<Dle16EscapedCodec>(); }

// 10 20 30 as a control frame, sequence 0, CRC 0x8D8B over FF 00 03 10 20 30
const Bytes DLE_PAYLOAD_FRAME = {
    0x10, 0x02,              // DLE STX
    0x00,                    // sequence
    0xFF,                    // type
    0x00, 0x03,              // length
    0x10, 0x10, 0x20, 0x30,  // payload, DLE doubled
    0x8D, 0x8B,              // CRC
    0x10, 0x03,              // DLE ETX
};

// an empty control frame with the given sequence, CRC 0xDE6F over FF 00 00
Bytes emptyFrame(std::uint8_t sequence) {
    // The sequence byte is written raw, so this helper only builds a valid frame for sequences
    // other than 0x10. The CRC stays 0xDE6F whatever the sequence, because the sequence is outside
    // it.
    return {0x10, 0x02, sequence, 0xFF, 0x00, 0x00, 0xDE, 0x6F, 0x10, 0x03};
}

TEST(Dle16EscapedCodecTest, EncodesWithEscapesAndCountsSequences) {
    RecordingNotifier notifier;
    Dle16EscapedCodec codec;
    // The first frame from a new codec carries sequence 0 and the second carries sequence 1, which
    // is why it matches emptyFrame(1).
    EXPECT_EQ(encodeFrame(codec, notifier, 0xFF, {0x10, 0x20, 0x30}), DLE_PAYLOAD_FRAME);
    EXPECT_EQ(encodeFrame(codec, notifier, 0xFF, {}), emptyFrame(1));
    // Encoding raises no report at all.
    EXPECT_TRUE(notifier.reports().empty());
}

TEST(Dle16EscapedCodecTest, SequenceByteOfDleIsEscaped) {
    RecordingNotifier notifier;
    Dle16EscapedCodec codec;
    // Sixteen frames use sequences 0x00 to 0x0F, so the next one carries 0x10, the DLE value,
    // which must go out doubled.
    for (int i = 0; i < 0x10; ++i) {
        encodeFrame(codec, notifier, 0xFF, {});
    }
    const Bytes wire = encodeFrame(codec, notifier, 0xFF, {});
    EXPECT_EQ(wire, (Bytes{0x10, 0x02, 0x10, 0x10, 0xFF, 0x00, 0x00, 0xDE, 0x6F, 0x10, 0x03}));

    Dle16EscapedCodec receiver;
    DecodeHarness harness(receiver, notifier);
    harness.feed(wire);
    ASSERT_EQ(harness.frames().size(), 1u);
    // A fresh receiver expects sequence 0, so seeing 0x10 counts one mismatch, yet the frame is
    // still delivered.
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::SEQUENCE_MISMATCH), 1u);
}

TEST(Dle16EscapedCodecTest, RoundTripsPayloadsFullOfDle) {
    RecordingNotifier notifier;
    Dle16EscapedCodec sender;
    Dle16EscapedCodec receiver;
    DecodeHarness harness(receiver, notifier);
    // The payloads are an empty one, a lone DLE, DLE pairs that look like STX and ETX marks, and
    // 300 DLEs, whose length is above 255 and which double to 600 payload bytes on the wire.
    const Bytes payloads[] = {{}, {0x10}, {0x10, 0x10, 0x02, 0x10, 0x03}, Bytes(300, 0x10)};
    for (const Bytes& payload : payloads) {
        harness.feed(encodeFrame(sender, notifier, 0xF5, payload));
    }
    ASSERT_EQ(harness.frames().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(harness.frames()[i], (ReceivedFrame{0xF5, payloads[i]})) << i;
    }
    // Sender and receiver share one notifier, and encoding reports nothing, so the doubled DLEs in
    // these payloads raised no report of their own on either side.
    EXPECT_TRUE(notifier.reports().size() == 4u);  // four frames started, nothing else
}

TEST(Dle16EscapedCodecTest, OversizePayloadIsNotEncodable) {
    RecordingNotifier notifier;
    Dle16EscapedCodec codec;
    // 65536 is one more than 0xFFFF, the largest value the two length bytes can hold, and the
    // refused frame yields no bytes at all.
    EXPECT_TRUE(encodeFrame(codec, notifier, 0xFF, Bytes(65536, 0x01)).empty());
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::NOT_ENCODABLE), 1u);
    // a refused frame uses no sequence number
    EXPECT_EQ(encodeFrame(codec, notifier, 0xFF, {}), emptyFrame(0));
}

TEST(Dle16EscapedCodecTest, EverySplitOfATwoFrameStreamDeliversBothFramesOnce) {
    // The stray 0x55 sits between frames, where the decoder skips it without an error report.
    const Bytes stream = concat({DLE_PAYLOAD_FRAME, {0x55}, emptyFrame(1)});
    const std::vector<ReceivedFrame> expected = {{0xFF, {0x10, 0x20, 0x30}}, {0xFF, {}}};
    sweepEverySplit(stream, makeCodec, [&](const SweepRun& run) {
        EXPECT_EQ(run.frames, expected) << run.where;
        EXPECT_EQ(run.notifier.errorCount(), 0) << run.where;
        // Sequences 0 then 1 arrive in order, so no split may produce a mismatch.
        EXPECT_EQ(run.notifier.counted(CODEC, NotifyCount::SEQUENCE_MISMATCH), 0u) << run.where;
    });
}

TEST(Dle16EscapedCodecTest, SequenceGapIsReportedButTheFrameIsDelivered) {
    RecordingNotifier notifier;
    Dle16EscapedCodec codec;
    DecodeHarness harness(codec, notifier);
    // Worked case: 0 is expected and arrives, 5 after it is one mismatch, and 6 follows 5, so the
    // receiver has taken 5 as its new position and the count stays at one.
    harness.feed(concat({emptyFrame(0), emptyFrame(5), emptyFrame(6)}));
    EXPECT_EQ(harness.frames().size(), 3u);
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::SEQUENCE_MISMATCH), 1u);
}

TEST(Dle16EscapedCodecTest, EveryFlippedBitLosesAtMostItsOwnFrame) {
    // Each bit of every byte of the payload frame is flipped in turn, with an intact empty frame
    // behind it.
    sweepEveryFlippedBit(DLE_PAYLOAD_FRAME, emptyFrame(1), firstIndices(DLE_PAYLOAD_FRAME.size()),
                         makeCodec, [](const SweepRun& run, std::size_t index) {
                             ASSERT_FALSE(run.frames.empty()) << run.where;
                             // Whatever the flip does, the intact frame behind it must come out
                             // last and unharmed.
                             EXPECT_EQ(run.frames.back(), (ReceivedFrame{0xFF, {}})) << run.where;
                             if (index >= 3) {
                                 // with an intact start mark the damaged frame can only
                                 // be dropped; the sequence byte (index 2) is outside
                                 // the CRC
                                 EXPECT_EQ(run.frames.size(), 1u) << run.where;
                             }
                         });
}

TEST(Dle16EscapedCodecTest, FlippedPayloadBitIsACrcMismatch) {
    Bytes stream = DLE_PAYLOAD_FRAME;
    // Index 8 is 0x20, the payload byte after the doubled DLE. Turning it into 0x21 keeps the
    // framing valid, so only the CRC can catch the damage.
    stream[8] ^= 0x01;
    RecordingNotifier notifier;
    Dle16EscapedCodec codec;
    DecodeHarness harness(codec, notifier);
    harness.feed(stream);
    EXPECT_TRUE(harness.frames().empty());
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::CRC_MISMATCH), 1u);
}

TEST(Dle16EscapedCodecTest, BrokenFramesAreDiscarded) {
    struct Case {
        const char* name;
        Bytes garbage;
        // Expected FRAME_DISCARDED count before the good frame arrives.
        std::uint32_t discarded;
    } cases[] = {
        {"lone DLE before a data byte", {0x10, 0x02, 0x00, 0xFF, 0x00, 0x01, 0x10, 0x41}, 1},
        {"byte between CRC and end mark",
         {0x10, 0x02, 0x00, 0xFF, 0x00, 0x00, 0xDE, 0x6F, 0x33, 0x10, 0x03}, 1},
        {"DLE and not ETX after the CRC", {0x10, 0x02, 0x00, 0xFF, 0x00, 0x00, 0xDE, 0x6F, 0x10, 0x04},
         1},
        {"idle DLE before anything but STX", {0x10, 0x03, 0x10, 0x41, 0x7E}, 0},
    };
    // Every case is followed by the valid payload frame, which must still be delivered. Only the
    // idle case, where no DLE STX ever opens a frame, discards nothing.
    for (const Case& c : cases) {
        RecordingNotifier notifier;
        Dle16EscapedCodec codec;
        DecodeHarness harness(codec, notifier);
        harness.feed(concat({c.garbage, DLE_PAYLOAD_FRAME}));
        EXPECT_EQ(notifier.counted(CODEC, NotifyCount::FRAME_DISCARDED), c.discarded) << c.name;
        ASSERT_EQ(harness.frames().size(), 1u) << c.name;
        EXPECT_EQ(harness.frames()[0].payload, (Bytes{0x10, 0x20, 0x30})) << c.name;
    }
}

TEST(Dle16EscapedCodecTest, StartMarkInsideAFrameStartsTheNextFrame) {
    // a sender that gave up half way through a frame and started over: the
    // new frame must not be lost with the broken one
    RecordingNotifier notifier;
    Dle16EscapedCodec codec;
    DecodeHarness harness(codec, notifier);
    // The first frame declares length 5 but carries one byte before the next DLE STX, which
    // discards it and opens the empty frame.
    harness.feed(concat({{0x10, 0x02, 0x00, 0xFF, 0x00, 0x05, 0x41}, emptyFrame(1)}));
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::FRAME_DISCARDED), 1u);
    ASSERT_EQ(harness.frames().size(), 1u);
    EXPECT_EQ(harness.frames()[0], (ReceivedFrame{0xFF, {}}));
}

}  // namespace
}  // namespace vesk::zephon
