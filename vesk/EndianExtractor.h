#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vesk {

// Byte-order policy: the most significant byte comes first.
struct BigEndianExtract {
    template <typename Iterator>
    static std::uint16_t read16(Iterator bytes) {
        return static_cast<std::uint16_t>((std::uint16_t{bytes[0]} << 8) | std::uint16_t{bytes[1]});
    }
    template <typename Iterator>
    static std::uint32_t read32(Iterator bytes) {
        return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
               (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    }
};

// Error policy: nothing happens on a failed read beyond the sticky flag.
struct NoopOnError {
    static void onError() {}
};

// Reads values from caller-owned bytes that must outlive the reader. It never
// throws: a read that needs more bytes than remain leaves its target as it was,
// consumes nothing and sets a sticky failure flag, after which every further
// read is refused, whatever its width. The caller checks failed() once after
// reading a whole body.
//
// Every width has its own exact overload, so reading into a plain int does not
// compile: the caller must say how wide a field is.
template <typename Iterator, typename ByteOrder, typename ErrorPolicy>
class EndianExtractor {
public:
    EndianExtractor(Iterator first, std::uint32_t count) : cursor_(first), remaining_(count) {}

    EndianExtractor& operator>>(std::uint8_t& target) {
        if (take(1)) target = static_cast<std::uint8_t>(cursor_[-1]);
        return *this;
    }
    EndianExtractor& operator>>(std::int8_t& target) {
        if (take(1)) target = static_cast<std::int8_t>(cursor_[-1]);
        return *this;
    }
    EndianExtractor& operator>>(char& target) {
        if (take(1)) target = static_cast<char>(cursor_[-1]);
        return *this;
    }
    // One byte; any non-zero value reads as true.
    EndianExtractor& operator>>(bool& target) {
        if (take(1)) target = cursor_[-1] != 0;
        return *this;
    }

    EndianExtractor& operator>>(std::uint16_t& target) {
        if (take(2)) target = ByteOrder::read16(cursor_ - 2);
        return *this;
    }
    EndianExtractor& operator>>(std::int16_t& target) {
        if (take(2)) target = static_cast<std::int16_t>(ByteOrder::read16(cursor_ - 2));
        return *this;
    }

    EndianExtractor& operator>>(std::uint32_t& target) {
        if (take(4)) target = ByteOrder::read32(cursor_ - 4);
        return *this;
    }

    // A fixed-size byte array, copied in order.
    template <std::size_t N>
    EndianExtractor& operator>>(std::array<std::uint8_t, N>& target) {
        readBytes(target.data(), N);
        return *this;
    }

    // Copies count bytes into destination; all or nothing, like every other read.
    void readBytes(std::uint8_t* destination, std::size_t count) {
        if (!take(count)) return;
        for (std::size_t index = 0; index < count; ++index) {
            destination[index] = static_cast<std::uint8_t>((cursor_ - count)[index]);
        }
    }

    bool failed() const { return failed_; }
    std::uint32_t remaining() const { return remaining_; }

private:
    // Consumes count bytes when they are all there; otherwise marks the failure.
    bool take(std::size_t count) {
        if (failed_ || count > remaining_) {
            failed_ = true;
            ErrorPolicy::onError();
            return false;
        }
        cursor_ += count;
        remaining_ -= static_cast<std::uint32_t>(count);
        return true;
    }

    Iterator cursor_;
    std::uint32_t remaining_;
    bool failed_ = false;
};

// The reader every command decoder uses on a received payload.
using PayloadExtractor = EndianExtractor<const std::uint8_t*, BigEndianExtract, NoopOnError>;

}  // namespace vesk
