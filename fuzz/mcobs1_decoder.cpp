// Arbitrary bytes in arbitrary pieces: the decoder must stay in bounds,
// deliver nothing longer than the largest payload, resynchronise on the next
// delimiter, and give the same frames however the stream is cut.
#include "FuzzInput.h"
#include "fixtures/RecordingNotifier.h"
#include "vesk/zephon/Mcobs1Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelo::test;
    const fuzzing::SplitInput input = fuzzing::splitInput(data, size);
    RecordingNotifier notifier;

    vesk::zephon::Mcobs1Codec split;
    DecodeHarness splitHarness(split, notifier);
    splitHarness.feedSplit(input.stream, input.cuts);

    vesk::zephon::Mcobs1Codec whole;
    DecodeHarness wholeHarness(whole, notifier);
    wholeHarness.feed(input.stream);
    fuzzing::require(splitHarness.frames() == wholeHarness.frames());
    for (const ReceivedFrame& frame : splitHarness.frames()) {
        fuzzing::require(frame.payload.size() <= vesk::zephon::Mcobs1Codec::MAXIMUM_PAYLOAD);
    }

    // after a delimiter the next good frame always arrives
    const std::size_t before = splitHarness.frames().size();
    splitHarness.feed(Bytes{0x00, 0x08, 0x03, 0xFF, 0x61, 0x62, 0x63, 0xC9, 0x69, 0x00});
    fuzzing::require(splitHarness.frames().size() == before + 1);
    fuzzing::require(splitHarness.frames().back() == (ReceivedFrame{0xFF, bytesOf("abc")}));

    // the stream as a payload survives a round trip
    Bytes payload = input.stream;
    if (payload.size() > vesk::zephon::Mcobs1Codec::MAXIMUM_PAYLOAD) {
        payload.resize(vesk::zephon::Mcobs1Codec::MAXIMUM_PAYLOAD);
    }
    vesk::zephon::Mcobs1Codec codec;
    const Bytes wire = encodeFrame(codec, notifier, 0xF4, payload);
    DecodeHarness roundTrip(codec, notifier);
    roundTrip.feedSplit(wire, input.cuts);
    fuzzing::require(roundTrip.frames().size() == 1);
    fuzzing::require(roundTrip.frames()[0] == (ReceivedFrame{0xF4, payload}));
    return 0;
}
