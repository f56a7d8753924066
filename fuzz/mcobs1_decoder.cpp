// Arbitrary bytes in arbitrary pieces: the decoder must stay in bounds,
// deliver nothing longer than the largest payload, resynchronise on the next
// delimiter, and give the same frames however the stream is cut.
#include <memory>

#include "FuzzInput.h"
#include "vesk/zephon/Mcobs1Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelo::test;
    using vesk::zephon::Mcobs1Codec;
    const auto makeCodec = [] { return std::make_unique<Mcobs1Codec>(); };
    const fuzzing::SplitInput input = fuzzing::splitInput(data, size);

    RecordingNotifier notifier;
    Mcobs1Codec codec;
    DecodeHarness harness(codec, notifier);
    fuzzing::requireSplitsAgree(input, makeCodec, harness, Mcobs1Codec::MAXIMUM_PAYLOAD);

    // after a delimiter the next good frame always arrives
    const std::size_t before = harness.frames().size();
    harness.feed(Bytes{0x00, 0x08, 0x03, 0xFF, 0x61, 0x62, 0x63, 0xC9, 0x69, 0x00});
    fuzzing::require(harness.frames().size() == before + 1);
    fuzzing::require(harness.frames().back() == (ReceivedFrame{0xFF, bytesOf("abc")}));

    fuzzing::requireRoundTrip(input, makeCodec, Mcobs1Codec::MAXIMUM_PAYLOAD);
    return 0;
}
