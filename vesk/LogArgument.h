#pragma once

#include <cstdint>
#include <cstring>

namespace vesk {

// One argument of a library log line: a value and a type byte that says how
// to write it.
//
// Type byte with bit 0 set: a text of (type >> 1) characters (0 to 127) at the
// pointer held in the value; it needs no terminating NUL but stops at one.
// Otherwise kind = (type >> 1) & 63:
//   1 (type 2)   signed 32-bit integer, decimal
//   2 (type 4)   unsigned 32-bit integer, decimal; with bit 7 set (type 132)
//                "0x" and eight upper-case hex digits
//   3 (type 6)   the low value byte as a boolean, "true" or "false"
//   4 (type 8)   the low value byte as a character
//   5 (type 10)  the value as a pointer
//   6 (type 12)  the low 32 bits as a float
//   other        nothing
//
// The value is 64 bits wide so that a pointer or a text address is held
// whole on a 64-bit build.
struct LogArgument {
    std::uint64_t value = 0;
    std::uint8_t type = 0;

    static constexpr std::uint8_t textFlag = 0x01;
    static constexpr std::uint8_t hexFlag = 0x80;
    static constexpr std::uint8_t maximumTextLength = 127;

    enum Kind : std::uint8_t {
        SIGNED_INTEGER = 1,
        UNSIGNED_INTEGER = 2,
        BOOLEAN = 3,
        CHARACTER = 4,
        POINTER = 5,
        FLOAT = 6,
    };

    static LogArgument signedInteger(std::int32_t number) {
        return {static_cast<std::uint32_t>(number), SIGNED_INTEGER << 1};
    }
    static LogArgument unsignedInteger(std::uint32_t number) {
        return {number, UNSIGNED_INTEGER << 1};
    }
    static LogArgument hexInteger(std::uint32_t number) {
        return {number, (UNSIGNED_INTEGER << 1) | hexFlag};
    }
    static LogArgument boolean(bool flag) { return {flag ? 1u : 0u, BOOLEAN << 1}; }
    static LogArgument character(char letter) {
        return {static_cast<unsigned char>(letter), CHARACTER << 1};
    }
    static LogArgument pointer(const void* address) {
        return {reinterpret_cast<std::uintptr_t>(address), POINTER << 1};
    }
    static LogArgument floatingPoint(float number) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        return {bits, FLOAT << 1};
    }
    // A text longer than 127 characters is written as its first 127.
    static LogArgument text(const char* characters, std::uint32_t length) {
        const std::uint32_t shown = length < maximumTextLength ? length : maximumTextLength;
        return {reinterpret_cast<std::uintptr_t>(characters),
                static_cast<std::uint8_t>((shown << 1) | textFlag)};
    }
};

}  // namespace vesk
