#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fixtures/CodecHarness.h"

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

}  // namespace fuzzing
