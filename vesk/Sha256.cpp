#include "vesk/Sha256.h"

#include <algorithm>
#include <cstring>

namespace vesk {

namespace {

constexpr std::array<std::uint32_t, 8> InitialHash = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

constexpr std::array<std::uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::uint32_t rotateRight(std::uint32_t value, unsigned count) {
    return (value >> count) | (value << (32 - count));
}

}  // namespace

void Sha256::reset() {
    total_ = 0;
    fill_ = 0;
    state_ = InitialHash;
}

void Sha256::compress(const std::uint8_t* block) {
    std::uint32_t schedule[64];
    for (int index = 0; index < 16; ++index) {
        const std::uint8_t* word = block + 4 * index;
        schedule[index] = (std::uint32_t{word[0]} << 24) | (std::uint32_t{word[1]} << 16) |
                          (std::uint32_t{word[2]} << 8) | std::uint32_t{word[3]};
    }
    for (int index = 16; index < 64; ++index) {
        const std::uint32_t w15 = schedule[index - 15];
        const std::uint32_t w2 = schedule[index - 2];
        const std::uint32_t sigma0 = rotateRight(w15, 7) ^ rotateRight(w15, 18) ^ (w15 >> 3);
        const std::uint32_t sigma1 = rotateRight(w2, 17) ^ rotateRight(w2, 19) ^ (w2 >> 10);
        schedule[index] = schedule[index - 16] + sigma0 + schedule[index - 7] + sigma1;
    }

    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    for (int round = 0; round < 64; ++round) {
        const std::uint32_t sum1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        const std::uint32_t choose = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + sum1 + choose + RoundConstants[round] + schedule[round];
        const std::uint32_t sum0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = sum0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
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
        compress(block_.data());
        fill_ = 0;
    }
    // whole blocks straight from the caller's bytes
    while (length >= BlockSize) {
        compress(bytes);
        bytes += BlockSize;
        length -= BlockSize;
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
        compress(block_.data());
        fill_ = 0;
    }
    std::memset(block_.data() + fill_, 0, BlockSize - 8 - fill_);
    for (int index = 0; index < 8; ++index) {
        block_[BlockSize - 1 - index] = static_cast<std::uint8_t>(bitLength >> (8 * index));
    }
    compress(block_.data());

    Digest digest;
    for (std::size_t word = 0; word < state_.size(); ++word) {
        digest[4 * word] = static_cast<std::uint8_t>(state_[word] >> 24);
        digest[4 * word + 1] = static_cast<std::uint8_t>(state_[word] >> 16);
        digest[4 * word + 2] = static_cast<std::uint8_t>(state_[word] >> 8);
        digest[4 * word + 3] = static_cast<std::uint8_t>(state_[word]);
    }
    reset();
    return digest;
}

Sha256::Digest Sha256::hash(const std::uint8_t* bytes, std::size_t length) {
    Sha256 sha;
    sha.update(bytes, length);
    return sha.finish();
}

}  // namespace vesk
