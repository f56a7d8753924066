#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesk::zpkv3 {

// The 8-byte kind of a package block: a 4-character package code and a
// 4-character block code, for example "OSL2CPM1". Held as one 64-bit value
// with the first byte most significant, so that comparing two ids is one
// integer comparison and their order is the bytewise order of the text.
class BlockId {
public:
    static constexpr std::size_t SIZE = 8;

    constexpr BlockId() = default;
    constexpr explicit BlockId(std::uint64_t value) : value_(value) {}

    // From the eight characters as written in a package.
    static constexpr BlockId fromText(const char (&text)[SIZE + 1]) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < SIZE; ++i) value = value << 8 | std::uint8_t(text[i]);
        return BlockId(value);
    }

    // From eight characters held in a view; any other length gives the empty id.
    static constexpr BlockId fromText(std::string_view text) {
        if (text.size() != SIZE) return BlockId();
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < SIZE; ++i) value = value << 8 | std::uint8_t(text[i]);
        return BlockId(value);
    }

    // From eight bytes in file order.
    static BlockId fromBytes(const std::uint8_t* bytes) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < SIZE; ++i) value = value << 8 | bytes[i];
        return BlockId(value);
    }

    constexpr std::uint64_t value() const { return value_; }

    std::array<std::uint8_t, SIZE> bytes() const {
        std::array<std::uint8_t, SIZE> bytes{};
        for (std::size_t i = 0; i < SIZE; ++i) bytes[i] = std::uint8_t(value_ >> (8 * (SIZE - 1 - i)));
        return bytes;
    }

    // The eight bytes as characters, for log texts.
    std::string text() const {
        const auto raw = bytes();
        return std::string(raw.begin(), raw.end());
    }

    friend constexpr bool operator==(BlockId a, BlockId b) { return a.value_ == b.value_; }
    friend constexpr bool operator!=(BlockId a, BlockId b) { return a.value_ != b.value_; }
    friend constexpr bool operator<(BlockId a, BlockId b) { return a.value_ < b.value_; }

private:
    std::uint64_t value_ = 0;
};

}  // namespace vesk::zpkv3
