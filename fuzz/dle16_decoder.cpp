// Arbitrary bytes in arbitrary pieces: the decoder must stay in bounds, give
// the same frames however the stream is cut, and take the next DLE STX frame.
#include "FuzzInput.h"
#include "fixtures/RecordingNotifier.h"
#include "vesk/zephon/Dle16EscapedCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelo::test;
    const fuzzing::SplitInput input = fuzzing::splitInput(data, size);
    RecordingNotifier notifier;

    vesk::zephon::Dle16EscapedCodec split;
    DecodeHarness splitHarness(split, notifier);
    splitHarness.feedSplit(input.stream, input.cuts);

    vesk::zephon::Dle16EscapedCodec whole;
    DecodeHarness wholeHarness(whole, notifier);
    wholeHarness.feed(input.stream);
    fuzzing::require(splitHarness.frames() == wholeHarness.frames());

    // a byte other than DLE ends any pending escape; then DLE STX starts over
    const std::size_t before = splitHarness.frames().size();
    splitHarness.feed(Bytes{0x55, 0x10, 0x02, 0x00, 0xFF, 0x00, 0x00, 0xDE, 0x6F, 0x10, 0x03});
    fuzzing::require(splitHarness.frames().size() == before + 1);
    fuzzing::require(splitHarness.frames().back() == (ReceivedFrame{0xFF, {}}));

    vesk::zephon::Dle16EscapedCodec codec;
    const Bytes wire = encodeFrame(codec, notifier, 0xF5, input.stream);
    DecodeHarness roundTrip(codec, notifier);
    roundTrip.feedSplit(wire, input.cuts);
    fuzzing::require(roundTrip.frames().size() == 1);
    fuzzing::require(roundTrip.frames()[0] == (ReceivedFrame{0xF5, input.stream}));
    return 0;
}
