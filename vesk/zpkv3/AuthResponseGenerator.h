#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vesk::zpkv3 {

// Answers the 32-byte challenge that a deciphering source derives from a
// block's crypto header. The answer is secret material: never logged.
class AuthResponseGenerator {
public:
    static constexpr std::size_t ChallengeSize = 32;
    using Response = std::array<std::uint8_t, 32>;

    virtual ~AuthResponseGenerator() = default;

    // challenge points to exactly ChallengeSize bytes.
    virtual Response respond(const std::uint8_t* challenge) const = 0;
};

}  // namespace vesk::zpkv3
