// Arbitrary bytes in arbitrary pieces: the decoder must stay in bounds, give
// the same frames however the stream is cut, and take the next DLE STX frame.
#include <memory>

#include "FuzzInput.h"
#include "vesk/zephon/Dle16EscapedCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelo::test;
    using vesk::zephon::Dle16EscapedCodec;
    const auto makeCodec = [] { return std::make_unique<Dle16EscapedCodec>(); };
    const fuzzing::SplitInput input = fuzzing::splitInput(data, size);

    RecordingNotifier notifier;
    Dle16EscapedCodec codec;
    DecodeHarness harness(codec, notifier);
    fuzzing::requireSplitsAgree(input, makeCodec, harness, Dle16EscapedCodec::MAXIMUM_PAYLOAD);

    // a byte other than DLE ends any pending escape; then DLE STX starts over
    const std::size_t before = harness.frames().size();
    harness.feed(Bytes{0x55, 0x10, 0x02, 0x00, 0xFF, 0x00, 0x00, 0xDE, 0x6F, 0x10, 0x03});
    fuzzing::require(harness.frames().size() == before + 1);
    fuzzing::require(harness.frames().back() == (ReceivedFrame{0xFF, {}}));

    fuzzing::requireRoundTrip(input, makeCodec, Dle16EscapedCodec::MAXIMUM_PAYLOAD);
    return 0;
}
