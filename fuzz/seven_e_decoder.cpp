// Arbitrary bytes in arbitrary pieces: the decoder must stay in bounds,
// deliver nothing above its maximum payload, give the same frames however the
// stream is cut, and find frames again once a frame's worth of filler has passed.
#include <memory>

#include "FuzzInput.h"
#include "vesk/zephon/SevenEDemarcatedCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelo::test;
    using vesk::zephon::SevenEDemarcatedCodec;
    static constexpr std::uint16_t MAXIMUM = 4096;
    const auto makeCodec = [] { return std::make_unique<SevenEDemarcatedCodec>(MAXIMUM); };
    const fuzzing::SplitInput input = fuzzing::splitInput(data, size);

    RecordingNotifier notifier;
    SevenEDemarcatedCodec codec(MAXIMUM);
    DecodeHarness harness(codec, notifier);
    fuzzing::requireSplitsAgree(input, makeCodec, harness, MAXIMUM);

    // frames carry their length and no end mark, so a frame can hide inside
    // an unfinished one; after the largest frame's worth of filler it cannot
    harness.feed(Bytes(MAXIMUM + 6, 0x00));
    const std::size_t before = harness.frames().size();
    harness.feed(Bytes{0x7E, 0x00, 0x42, 0xFF, 0x00, 0x03, 0x61, 0x62, 0x63});
    fuzzing::require(harness.frames().size() == before + 1);
    fuzzing::require(harness.frames().back() == (ReceivedFrame{0xFF, bytesOf("abc")}));

    fuzzing::requireRoundTrip(input, makeCodec, MAXIMUM);
    return 0;
}
