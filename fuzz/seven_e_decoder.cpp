// Arbitrary bytes in arbitrary pieces: the decoder must stay in bounds,
// deliver nothing above its maximum payload, give the same frames however the
// stream is cut, and find frames again once a frame's worth of filler has passed.
#include "FuzzInput.h"
#include "fixtures/RecordingNotifier.h"
#include "vesk/zephon/SevenEDemarcatedCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelo::test;
    constexpr std::uint16_t MAXIMUM = 4096;
    const fuzzing::SplitInput input = fuzzing::splitInput(data, size);
    RecordingNotifier notifier;

    vesk::zephon::SevenEDemarcatedCodec split(MAXIMUM);
    DecodeHarness splitHarness(split, notifier);
    splitHarness.feedSplit(input.stream, input.cuts);

    vesk::zephon::SevenEDemarcatedCodec whole(MAXIMUM);
    DecodeHarness wholeHarness(whole, notifier);
    wholeHarness.feed(input.stream);
    fuzzing::require(splitHarness.frames() == wholeHarness.frames());
    for (const ReceivedFrame& frame : splitHarness.frames()) {
        fuzzing::require(frame.payload.size() <= MAXIMUM);
    }

    // frames carry their length and no end mark, so a frame can hide inside
    // an unfinished one; after the largest frame's worth of filler it cannot
    const std::size_t before = splitHarness.frames().size();
    splitHarness.feed(Bytes(MAXIMUM + 6, 0x00));
    splitHarness.feed(Bytes{0x7E, 0x00, 0x42, 0xFF, 0x00, 0x03, 0x61, 0x62, 0x63});
    fuzzing::require(splitHarness.frames().size() >= before + 1);
    fuzzing::require(splitHarness.frames().back() == (ReceivedFrame{0xFF, bytesOf("abc")}));

    Bytes payload = input.stream;
    if (payload.size() > MAXIMUM) {
        payload.resize(MAXIMUM);
    }
    vesk::zephon::SevenEDemarcatedCodec codec(MAXIMUM);
    const Bytes wire = encodeFrame(codec, notifier, 0xF4, payload);
    DecodeHarness roundTrip(codec, notifier);
    roundTrip.feedSplit(wire, input.cuts);
    fuzzing::require(roundTrip.frames().size() == 1);
    fuzzing::require(roundTrip.frames()[0] == (ReceivedFrame{0xF4, payload}));
    return 0;
}
