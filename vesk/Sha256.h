#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vesk {

// SHA-256 as published in FIPS 180-4. Feed the message with update() in pieces
// of any size (including none), then take the digest with finish(). finish()
// leaves the object reset, ready for the next message.
class Sha256 {
public:
    static constexpr std::size_t DigestSize = 32;
    using Digest = std::array<std::uint8_t, DigestSize>;

    Sha256() { reset(); }

    void reset();
    void update(const std::uint8_t* bytes, std::size_t length);
    Digest finish();

    // The digest of one message given whole.
    static Digest hash(const std::uint8_t* bytes, std::size_t length);

private:
    static constexpr std::size_t BlockSize = 64;

    void compress(const std::uint8_t* block);

    std::uint64_t total_ = 0;
    std::array<std::uint32_t, 8> state_{};
    std::array<std::uint8_t, BlockSize> block_{};
    std::size_t fill_ = 0;
};

}  // namespace vesk
