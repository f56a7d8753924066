/*
 * Checks SevenEDemarcatedCodec against hand-built wire frames. The tests cover encoding with a
 * running sequence number, decoding through DecodeHarness, sequence-gap counting, the length
 * limit, CRC failures, and sweeps that split the stream or flip bits. Each test builds its own
 * codec with a 4096-byte maximum and its own RecordingNotifier, so sequence state never carries
 * from one test to another. Expected bytes come from abcFrame and emptyFrame: a start byte,
 * sequence, CRC, type, a two-byte length sent high byte first, then the payload.
 */
#include "vesk/zephon/SevenEDemarcatedCodec.h"

#include <gtest/gtest.h>

#include "fixtures/CodecHarness.h"
#include "fixtures/RecordingNotifier.h"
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

// Every count and error these tests expect is looked up under this source, so a report filed under
// another source would not be seen.
constexpr std::uint8_t CODEC = NotifySource::CODEC;

// The sweep helpers take this factory rather than a codec, so they can build codecs of their own;
// it uses the same 4096-byte maximum as the other tests.
std::unique_ptr<Codec> makeCodec() { return std::make_unique<SevenEDemarcatedCodec>(4096); }

// Only the sequence byte depends on the argument. The CRC byte stays 0x42 for every sequence, so a
// test can feed any run of sequence numbers and still expect each frame to pass its check.
Bytes abcFrame(std::uint8_t sequence) {
    return {0x7E,              // start
            sequence,          // sequence
            0x42,              // CRC-8 of "abc"
            0xFF,              // type
            0x00, 0x03,        // length
            0x61, 0x62, 0x63}; // payload
}

// With a zero length and no payload the CRC byte is 0x00, and the type here is 0xF4 rather than
// 0xFF.
Bytes emptyFrame(std::uint8_t sequence) { return {0x7E, sequence, 0x00, 0xF4, 0x00, 0x00}; }

// The encoder numbers frames itself, starting at 0 and adding one per encoded frame, so three
// calls give sequences 0, 1 and 2.
TEST(SevenEDemarcatedCodecTest, EncodesGoldenFramesWithRunningSequence) {
    RecordingNotifier notifier;
    SevenEDemarcatedCodec codec(4096);
    EXPECT_EQ(encodeFrame(codec, notifier, 0xFF, bytesOf("abc")), abcFrame(0));
    EXPECT_EQ(encodeFrame(codec, notifier, 0xF4, {}), emptyFrame(1));
    // The same layout with payload 10 20 30: sequence 0x02, CRC 0x35, length 0x00 0x03.
    EXPECT_EQ(encodeFrame(codec, notifier, 0xF5, {0x10, 0x20, 0x30}),
              (Bytes{0x7E, 0x02, 0x35, 0xF5, 0x00, 0x03, 0x10, 0x20, 0x30}));
    // Successful encoding files no report of any kind, not even a count.
    EXPECT_TRUE(notifier.reports().empty());
}

// 65536 is one more than a two-byte length field can hold, so the encoder returns no bytes and
// files one NO_SPACE error and one NOT_ENCODABLE count.
TEST(SevenEDemarcatedCodecTest, OversizePayloadIsNotEncodable) {
    RecordingNotifier notifier;
    SevenEDemarcatedCodec codec(4096);
    EXPECT_TRUE(encodeFrame(codec, notifier, 0xFF, Bytes(65536, 0x7E)).empty());
    EXPECT_EQ(notifier.errors(CODEC, NotifyError::NO_SPACE), 1);
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::NOT_ENCODABLE), 1u);
    // The refused frame used no sequence number: the next frame still goes out as sequence 0.
    EXPECT_EQ(encodeFrame(codec, notifier, 0xF4, {}), emptyFrame(0));
}

TEST(SevenEDemarcatedCodecTest, DecodesAndCountsAcceptedFrames) {
    RecordingNotifier notifier;
    SevenEDemarcatedCodec codec(4096);
    DecodeHarness harness(codec, notifier);
    // Both frames arrive in one feed, so the decoder must find the second start byte right after
    // the first payload ends.
    harness.feed(concat({abcFrame(1), emptyFrame(2)}));
    const std::vector<ReceivedFrame> expected = {{0xFF, bytesOf("abc")}, {0xF4, {}}};
    EXPECT_EQ(harness.frames(), expected);
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::FRAME_ACCEPTED), 2u);
    EXPECT_EQ(notifier.errorCount(), 0);
}

// A zero-length frame ends with its length field; it must be delivered without waiting for a later
// byte.
TEST(SevenEDemarcatedCodecTest, EmptyFrameIsDeliveredWhenItsLengthIsComplete) {
    RecordingNotifier notifier;
    SevenEDemarcatedCodec codec(4096);
    DecodeHarness harness(codec, notifier);
    harness.feed(emptyFrame(0));
    EXPECT_EQ(harness.frames().size(), 1u);
}

TEST(SevenEDemarcatedCodecTest, EverySplitOfATwoFrameStreamDeliversBothFramesOnce) {
    // The bytes 0x11 0x22 sit between the frames as noise that the decoder must skip to reach the
    // next start byte, and skipping them must raise no error.
    const Bytes stream = concat({abcFrame(0), {0x11, 0x22}, abcFrame(1)});
    const std::vector<ReceivedFrame> expected = {{0xFF, bytesOf("abc")}, {0xFF, bytesOf("abc")}};
    // sweepEverySplit feeds the stream in pieces cut at each position, and every run must give the
    // same two frames with no errors.
    sweepEverySplit(stream, makeCodec, [&](const SweepRun& run) {
        EXPECT_EQ(run.frames, expected) << run.where;
        EXPECT_EQ(run.notifier.errorCount(), 0) << run.where;
    });
}

// Each case feeds frames with the listed sequences and states how many SEQUENCE_MISMATCH counts it
// expects. A mismatch is only counted: every frame is still delivered.
TEST(SevenEDemarcatedCodecTest, SequenceChecks) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> sequences;
        std::uint32_t mismatches;
    } cases[] = {
        {"counting up", {5, 6, 7}, 0},
        {"gap", {5, 9}, 1},
        {"wraps after 255", {254, 255, 0}, 0},
        {"a last sequence of 0 skips the next check", {0, 77}, 0},
    };
    // A fresh codec per case, so the last sequence seen by one case cannot cause or hide a
    // mismatch in the next.
    for (const Case& c : cases) {
        RecordingNotifier notifier;
        SevenEDemarcatedCodec codec(4096);
        DecodeHarness harness(codec, notifier);
        for (std::uint8_t sequence : c.sequences) {
            harness.feed(abcFrame(sequence));
        }
        EXPECT_EQ(harness.frames().size(), c.sequences.size()) << c.name;
        EXPECT_EQ(notifier.counted(CODEC, NotifyCount::SEQUENCE_MISMATCH), c.mismatches) << c.name;
    }
}

// 0x10 0x01 read high byte first is 4097, one above the maximum, so the frame is dropped as soon
// as its length is known, without waiting for a payload.
TEST(SevenEDemarcatedCodecTest, LengthAboveTheMaximumIsDiscardedAtTheLengthField) {
    RecordingNotifier notifier;
    SevenEDemarcatedCodec codec(4096);
    DecodeHarness harness(codec, notifier);
    harness.feed({0x7E, 0x00, 0x00, 0xFF, 0x10, 0x01});  // 4097
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::FRAME_DISCARDED), 1u);
    // The frame after the dropped one must decode, so the discard leaves the decoder ready for the
    // next start byte.
    harness.feed(abcFrame(0));
    EXPECT_EQ(harness.frames().size(), 1u);
}

// 4096 is exactly the maximum, so it must still be accepted. Every payload byte equals the start
// byte, so the decoder has to take the payload by its length and not treat those bytes as new
// frames.
TEST(SevenEDemarcatedCodecTest, LargestPayloadIsAccepted) {
    RecordingNotifier notifier;
    SevenEDemarcatedCodec sender(4096);
    SevenEDemarcatedCodec receiver(4096);
    DecodeHarness harness(receiver, notifier);
    const Bytes payload(4096, 0x7E);
    harness.feed(encodeFrame(sender, notifier, 0xFF, payload));
    ASSERT_EQ(harness.frames().size(), 1u);
    EXPECT_EQ(harness.frames()[0].payload, payload);
}

TEST(SevenEDemarcatedCodecTest, FlippedPayloadBitIsACrcMismatch) {
    Bytes stream = concat({abcFrame(0), abcFrame(1)});
    // Index 7 is the second payload byte of the first frame (start 0, sequence 1, CRC 2, type 3,
    // length 4 and 5, payload 6 to 8); XOR with 0x04 flips one bit.
    stream[7] ^= 0x04;
    RecordingNotifier notifier;
    SevenEDemarcatedCodec codec(4096);
    DecodeHarness harness(codec, notifier);
    harness.feed(stream);
    EXPECT_EQ(notifier.errors(CODEC, NotifyError::CRC_MISMATCH), 1);
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::CRC_MISMATCH), 1u);
    EXPECT_EQ(notifier.counted(CODEC, NotifyCount::FRAME_DISCARDED), 1u);
    // One mismatch costs only its own frame: the second frame still arrives after the failed one
    // is discarded.
    ASSERT_EQ(harness.frames().size(), 1u);
}

TEST(SevenEDemarcatedCodecTest, EveryFlippedPayloadOrCheckBitDropsOnlyItsFrame) {
    // the header bytes (type, length) carry no check in this format, so only
    // flips in the CRC and payload bytes are certain to be caught
    sweepEveryFlippedBit(abcFrame(0), abcFrame(1), {2, 6, 7, 8}, makeCodec,
                         [](const SweepRun& run, std::size_t) {
                             // The flipped offsets 2, 6, 7 and 8 are the CRC byte and the three
                             // payload bytes. For each flipped bit, the damaged frame must be
                             // dropped and the other frame delivered intact.
                             ASSERT_EQ(run.frames.size(), 1u) << run.where;
                             EXPECT_EQ(run.frames[0].payload, bytesOf("abc"));
                         });
}

}  // namespace
}  // namespace vesk::zephon
