#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk {

// Appends big-endian values to the end of a caller-owned byte vector, within a
// limit given at construction. It never throws and never reports per call:
// when a value does not fit in the room left, nothing of it is appended and a
// sticky failure flag is set, after which every further append is refused.
// The caller checks failed() once when the payload is complete and discards
// the partial bytes if it is set.
//
// Every width has its own exact overload, so passing a plain int does not
// compile: the caller must say how wide a field is.
class EndianInserter {
public:
    EndianInserter(std::vector<std::uint8_t>& target, std::uint32_t limit)
        : target_(&target), remaining_(limit) {}

    EndianInserter& operator<<(std::uint8_t value);
    EndianInserter& operator<<(std::int8_t value) { return *this << static_cast<std::uint8_t>(value); }
    EndianInserter& operator<<(char value) { return *this << static_cast<std::uint8_t>(value); }
    // One byte, 1 for true and 0 for false.
    EndianInserter& operator<<(bool value) { return *this << static_cast<std::uint8_t>(value ? 1 : 0); }

    EndianInserter& operator<<(std::uint16_t value);
    EndianInserter& operator<<(std::int16_t value) { return *this << static_cast<std::uint16_t>(value); }

    EndianInserter& operator<<(std::uint32_t value);

    // A fixed-size byte array, appended in array order, unchanged.
    template <std::size_t N>
    EndianInserter& operator<<(const std::array<std::uint8_t, N>& bytes) {
        appendBytes(bytes.data(), N);
        return *this;
    }

    // Appends count bytes as they stand; all or nothing, like every other append.
    void appendBytes(const std::uint8_t* bytes, std::size_t count);

    bool failed() const { return failed_; }
    std::uint32_t remaining() const { return remaining_; }

private:
    // True when count more bytes may be appended; otherwise marks the failure.
    bool reserve(std::size_t count);

    std::vector<std::uint8_t>* target_;
    std::uint32_t remaining_;
    bool failed_ = false;
};

}  // namespace vesk
