#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vesk {

// SHA-256 as published in FIPS 180-4. Feed the message with update() in pieces
// of any size (including none), then take the digest with finish(). finish()
// leaves the object reset, ready for the next message.
//
// The block compression runs on the CPU's SHA extensions where it has them
// (chosen once, at the first hash) and on portable code elsewhere; both give
// the same digests.
class Sha256 {
public:
    static constexpr std::size_t DigestSize = 32;
    using Digest = std::array<std::uint8_t, DigestSize>;

    enum class Compression : std::uint8_t {
        Portable,
        // x86-64 SHA extensions (with SSSE3 and SSE4.1)
        ShaExtensions,
    };

    // Whether this CPU can run the given compression; Portable runs anywhere.
    static bool isAvailable(Compression compression);
    // The fastest compression this CPU can run.
    static Compression fastestCompression();

    Sha256();
    // A hash on the given compression; one the CPU cannot run falls back to
    // Portable, so asking never executes an instruction the CPU lacks.
    explicit Sha256(Compression compression);

    void reset();
    void update(const std::uint8_t* bytes, std::size_t length);
    Digest finish();

    // The compression this object runs on.
    Compression compression() const;

    // The digest of one message given whole.
    static Digest hash(const std::uint8_t* bytes, std::size_t length);
    static Digest hash(const std::uint8_t* bytes, std::size_t length, Compression compression);

    // The digests of `count` messages of `length` bytes each, laid out back to
    // back from `messages`; digest i goes to digests + 32 * i. A message short
    // enough for one block (up to 55 bytes) costs one compression and no more:
    // the padding is laid out once for all.
    static void hashEach(const std::uint8_t* messages, std::size_t length, std::size_t count, std::uint8_t* digests);
    static void hashEach(const std::uint8_t* messages, std::size_t length, std::size_t count, std::uint8_t* digests,
                         Compression compression);

private:
    static constexpr std::size_t BlockSize = 64;
    // Compresses `count` consecutive 64-byte blocks into the chaining words.
    using CompressFunction = void (*)(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);

    void writeDigest(std::uint8_t* digest) const;

    std::uint64_t total_ = 0;
    std::array<std::uint32_t, 8> state_{};
    std::array<std::uint8_t, BlockSize> block_{};
    std::size_t fill_ = 0;
    CompressFunction compress_;
};

}  // namespace vesk
