#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"

namespace vesk::zephon::control {

// A byte vector sent as its length in a field of type Length (one byte for
// unsigned char, two bytes high first for unsigned short) followed by that
// many bytes.
template <typename Length>
class LpdVector : public std::vector<std::uint8_t> {
    static_assert(std::is_same_v<Length, unsigned char> || std::is_same_v<Length, unsigned short>,
                  "the length field is one or two bytes");

public:
    using std::vector<std::uint8_t>::vector;

    // The most bytes the length field can state.
    static constexpr std::size_t MAXIMUM_SIZE = std::numeric_limits<Length>::max();

    // Appends the length and the bytes. A vector longer than its length field
    // can state is refused whole (false, nothing appended): sent with its
    // length cut short it would make the device take the wrong bytes.
    bool write(EndianInserter& out) const {
        if (size() > MAXIMUM_SIZE) return false;
        out << static_cast<Length>(size());
        out.appendBytes(data(), size());
        return true;
    }

    // Reads the length and that many bytes. When fewer bytes remain than the
    // length states, the vector keeps that many zero bytes and the reader is
    // marked failed.
    void read(PayloadExtractor& in) {
        Length length = 0;
        in >> length;
        if (in.failed()) return;
        assign(length, 0);
        in.readBytes(data(), length);
    }
};

}  // namespace vesk::zephon::control
