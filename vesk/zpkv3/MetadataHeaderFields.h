#pragma once

#include <cstdint>
#include <stdexcept>

#include "vesk/EndianExtractor.h"

namespace vesk::zpkv3::detail {

// Shared by the three metadata header parsers: the fields are taken in order
// with a bounded big-endian cursor and each version is checked as soon as it
// is taken, so a wrong version is reported before the CRC is looked at.

inline void requireVersion(std::uint32_t actual, std::uint32_t expected, const char* error) {
    if (actual != expected) throw std::runtime_error(error);
}

// Cannot fail when the caller hands over the full header, which the block
// reader always does; kept so that a short buffer can never read past its end.
inline void requireAllFieldsTaken(const PayloadExtractor& fields) {
    if (fields.failed()) throw std::runtime_error("Ran out of data when reading HCU metadata header");
}

inline constexpr const char* mismatchedHeaderVersion = "Mis-matched block header version.";

}  // namespace vesk::zpkv3::detail
