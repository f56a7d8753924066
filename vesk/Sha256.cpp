#include "vesk/Sha256.h"

#include <algorithm>
#include <cstring>

#include "vesk/Sha256Compression.h"

namespace vesk {

namespace {

constexpr std::array<std::uint32_t, 8> InitialHash = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// The eight chaining words as the 32 digest bytes, each most significant byte
// first.
void writeBigEndian(const std::uint32_t* state, std::uint8_t* digest) {
    for (std::size_t word = 0; word < 8; ++word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // one swapped store per word rather than four byte stores
        const std::uint32_t swapped = __builtin_bswap32(state[word]);
        std::memcpy(digest + 4 * word, &swapped, sizeof swapped);
#else
        digest[4 * word] = static_cast<std::uint8_t>(state[word] >> 24);
        digest[4 * word + 1] = static_cast<std::uint8_t>(state[word] >> 16);
        digest[4 * word + 2] = static_cast<std::uint8_t>(state[word] >> 8);
        digest[4 * word + 3] = static_cast<std::uint8_t>(state[word]);
#endif
    }
}

// The one block of a message of `length` bytes (at most 55): room for the
// message, then 0x80, zeros and the length in bits.
std::array<std::uint8_t, 64> paddedBlock(std::size_t length) {
    std::array<std::uint8_t, 64> block{};
    block[length] = 0x80;
    const std::uint64_t bitLength = std::uint64_t(length) * 8;
    for (int index = 0; index < 8; ++index) block[63 - index] = static_cast<std::uint8_t>(bitLength >> (8 * index));
    return block;
}

}  // namespace

bool Sha256::isAvailable(Compression compression) {
    switch (compression) {
    case Compression::Portable: return true;
    case Compression::ShaExtensions: {
        // asked of the CPU once; it does not change while the program runs
        static const bool available = sha256::cpuHasShaExtensions();
        return available;
    }
    }
    return false;
}

Sha256::Compression Sha256::fastestCompression() {
    return isAvailable(Compression::ShaExtensions) ? Compression::ShaExtensions : Compression::Portable;
}

Sha256::Sha256() : Sha256(fastestCompression()) {}

Sha256::Sha256(Compression compression) : compress_(sha256::compressPortable) {
#if defined(__x86_64__)
    if (compression == Compression::ShaExtensions && isAvailable(compression)) {
        compress_ = sha256::compressShaExtensions;
    }
#else
    (void)compression;
#endif
    reset();
}

Sha256::Compression Sha256::compression() const {
    return compress_ == sha256::compressPortable ? Compression::Portable : Compression::ShaExtensions;
}

void Sha256::reset() {
    total_ = 0;
    fill_ = 0;
    state_ = InitialHash;
}

void Sha256::update(const std::uint8_t* bytes, std::size_t length) {
    if (length == 0) return;
    total_ += length;
    // top up a partly filled block first
    if (fill_ > 0) {
        const std::size_t taken = std::min(length, BlockSize - fill_);
        std::memcpy(block_.data() + fill_, bytes, taken);
        fill_ += taken;
        bytes += taken;
        length -= taken;
        if (fill_ < BlockSize) return;
        compress_(state_.data(), block_.data(), 1);
        fill_ = 0;
    }
    // whole blocks straight from the caller's bytes
    const std::size_t wholeBlocks = length / BlockSize;
    if (wholeBlocks > 0) {
        compress_(state_.data(), bytes, wholeBlocks);
        bytes += wholeBlocks * BlockSize;
        length -= wholeBlocks * BlockSize;
    }
    if (length > 0) {
        std::memcpy(block_.data(), bytes, length);
        fill_ = length;
    }
}

Sha256::Digest Sha256::finish() {
    const std::uint64_t bitLength = total_ * 8;

    // 0x80, then zeros up to 56 bytes into a block, then the length. A
    // remainder of 56 bytes or more leaves no room for the length and needs a
    // second final block.
    block_[fill_++] = 0x80;
    if (fill_ > BlockSize - 8) {
        std::memset(block_.data() + fill_, 0, BlockSize - fill_);
        compress_(state_.data(), block_.data(), 1);
        fill_ = 0;
    }
    std::memset(block_.data() + fill_, 0, BlockSize - 8 - fill_);
    for (int index = 0; index < 8; ++index) {
        block_[BlockSize - 1 - index] = static_cast<std::uint8_t>(bitLength >> (8 * index));
    }
    compress_(state_.data(), block_.data(), 1);

    Digest digest;
    writeDigest(digest.data());
    reset();
    return digest;
}

void Sha256::writeDigest(std::uint8_t* digest) const { writeBigEndian(state_.data(), digest); }

Sha256::Digest Sha256::hash(const std::uint8_t* bytes, std::size_t length) {
    Sha256 sha;
    sha.update(bytes, length);
    return sha.finish();
}

Sha256::Digest Sha256::hash(const std::uint8_t* bytes, std::size_t length, Compression compression) {
    Sha256 sha(compression);
    sha.update(bytes, length);
    return sha.finish();
}

void Sha256::hashEach(const std::uint8_t* messages, std::size_t length, std::size_t count, std::uint8_t* digests) {
    hashEach(messages, length, count, digests, fastestCompression());
}

void Sha256::hashEach(const std::uint8_t* messages, std::size_t length, std::size_t count, std::uint8_t* digests,
                      Compression compression) {
    Sha256 sha(compression);
    if (length > BlockSize - 9) {
        for (std::size_t index = 0; index < count; ++index) {
            sha.update(messages + index * length, length);
            const Digest digest = sha.finish();
            std::memcpy(digests + index * DigestSize, digest.data(), DigestSize);
        }
        return;
    }

    // Each message is one block whose padding stays put; only the message
    // bytes change from one to the next.
    std::array<std::uint8_t, BlockSize> block = paddedBlock(length);
    for (std::size_t index = 0; index < count; ++index) {
        // empty messages may come without any bytes to point at
        if (length > 0) std::memcpy(block.data(), messages + index * length, length);
        sha.state_ = InitialHash;
        sha.compress_(sha.state_.data(), block.data(), 1);
        sha.writeDigest(digests + index * DigestSize);
    }
}

}  // namespace vesk
