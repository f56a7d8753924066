#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fixtures/CodecHarness.h"
#include "fixtures/RecordingNotifier.h"

namespace fuzzing {

// Splits fuzzer input into a stream and the points where it is cut into
// decode calls: the first byte says how many cut sizes follow (at most 7),
// each following byte is the length of one piece, and the rest is the stream.
struct SplitInput {
    kelo::test::Bytes stream;
    std::vector<std::size_t> cuts;
};

inline SplitInput splitInput(const std::uint8_t* data, std::size_t size) {
    SplitInput input;
    if (size == 0) {
        return input;
    }
    const std::size_t pieces = data[0] % 8;
    std::size_t offset = 1;
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < pieces && offset < size; ++i) {
        lengths.push_back(data[offset++]);
    }
    input.stream.assign(data + offset, data + size);
    std::size_t position = 0;
    for (std::size_t length : lengths) {
        position += length;
        if (position > input.stream.size()) {
            break;
        }
        input.cuts.push_back(position);
    }
    return input;
}

inline void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Decodes the stream in its pieces with one codec and whole with another
// made the same way; both must give the same frames, none above the maximum.
// The harness that took the pieces stays usable for further input.
template <typename MakeCodec>
void requireSplitsAgree(const SplitInput& input, MakeCodec makeCodec,
                        kelo::test::DecodeHarness& split, std::size_t maximumPayload) {
    split.feedSplit(input.stream, input.cuts);
    kelo::test::RecordingNotifier notifier;
    auto whole = makeCodec();
    kelo::test::DecodeHarness wholeHarness(*whole, notifier);
    wholeHarness.feed(input.stream);
    require(split.frames() == wholeHarness.frames());
    for (const kelo::test::ReceivedFrame& frame : split.frames()) {
        require(frame.payload.size() <= maximumPayload);
    }
}

// The stream, cut to the maximum, as the payload of one frame comes back
// whole through a fresh codec, however the frame is cut.
template <typename MakeCodec>
void requireRoundTrip(const SplitInput& input, MakeCodec makeCodec, std::size_t maximumPayload) {
    kelo::test::Bytes payload = input.stream;
    if (payload.size() > maximumPayload) {
        payload.resize(maximumPayload);
    }
    kelo::test::RecordingNotifier notifier;
    auto sender = makeCodec();
    const kelo::test::Bytes wire = kelo::test::encodeFrame(*sender, notifier, 0xF4, payload);
    auto receiver = makeCodec();
    kelo::test::DecodeHarness harness(*receiver, notifier);
    harness.feedSplit(wire, input.cuts);
    require(harness.frames().size() == 1);
    require(harness.frames()[0] == (kelo::test::ReceivedFrame{0xF4, payload}));
}

}  // namespace fuzzing
