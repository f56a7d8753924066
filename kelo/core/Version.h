#pragma once

#include <QString>

#include <cstdint>
#include <tuple>

namespace kelo {

// A firmware version of three unsigned bytes, shown as "major.minor.patch".
struct Version {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint8_t patch = 0;

    constexpr Version() = default;
    constexpr Version(std::uint8_t majorPart, std::uint8_t minorPart, std::uint8_t patchPart)
        : major(majorPart), minor(minorPart), patch(patchPart) {}

    friend constexpr bool operator==(const Version& a, const Version& b) {
        return a.major == b.major && a.minor == b.minor && a.patch == b.patch;
    }
    friend constexpr bool operator!=(const Version& a, const Version& b) { return !(a == b); }
    // Newer means greater: major first, then minor, then patch.
    friend bool operator<(const Version& a, const Version& b) {
        return std::tie(a.major, a.minor, a.patch) < std::tie(b.major, b.minor, b.patch);
    }
    friend bool operator>(const Version& a, const Version& b) { return b < a; }
    friend bool operator<=(const Version& a, const Version& b) { return !(b < a); }
    friend bool operator>=(const Version& a, const Version& b) { return !(a < b); }
};

// The three parts as decimal numbers joined by full stops, e.g. "1.79.0".
QString toString(const Version& version);

}  // namespace kelo
