#include "vesk/Sha256Compression.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace vesk::sha256 {
namespace {

alignas(16) constexpr std::uint32_t RoundConstants[64] = {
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

void compressOneBlock(std::uint32_t* state, const std::uint8_t* block) {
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

    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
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
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

void compressPortable(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    for (; count > 0; --count, blocks += 64) compressOneBlock(state, blocks);
}

#if defined(__x86_64__)

bool cpuHasShaExtensions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = (ebx & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
}

// The SHA extensions keep the eight working variables in two registers, one
// holding A, B, E, F and the other C, D, G, H (from the top lane down), and
// run two rounds per sha256rnds2, taking the two message-plus-constant words
// from the low half of its third operand. These functions are compiled for
// those instructions alone, so the rest of the build needs no extra flags;
// they run only after the CPU was found to have them.
#define VESK_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

namespace {

// Four big-endian message words.
VESK_SHA_TARGET inline __m128i loadWords(const std::uint8_t* bytes) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), byteSwap);
}

// Four rounds from the four schedule words `words`, starting at round `first`.
VESK_SHA_TARGET inline void fourRounds(__m128i& abef, __m128i& cdgh, __m128i words, int first) {
    __m128i sum = _mm_add_epi32(words, _mm_load_si128(reinterpret_cast<const __m128i*>(RoundConstants + first)));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, sum);
    sum = _mm_shuffle_epi32(sum, 0x0E);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, sum);
}

// Schedule words t to t + 3 from the sixteen before them, held in four
// registers of four: w(t) = w(t-16) + s0(w(t-15)) + w(t-7) + s1(w(t-2)).
VESK_SHA_TARGET inline __m128i nextWords(__m128i minus16, __m128i minus12, __m128i minus8, __m128i minus4) {
    const __m128i minus7 = _mm_alignr_epi8(minus4, minus8, 4);
    return _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(minus16, minus12), minus7), minus4);
}

}  // namespace

VESK_SHA_TARGET void compressShaExtensions(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    // state[0..3] = A B C D and state[4..7] = E F G H into A B E F and C D G H
    const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (; count > 0; --count, blocks += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i w0 = loadWords(blocks);
        __m128i w1 = loadWords(blocks + 16);
        __m128i w2 = loadWords(blocks + 32);
        __m128i w3 = loadWords(blocks + 48);
        fourRounds(abef, cdgh, w0, 0);
        fourRounds(abef, cdgh, w1, 4);
        fourRounds(abef, cdgh, w2, 8);
        fourRounds(abef, cdgh, w3, 12);
        for (int round = 16; round < 64; round += 16) {
            w0 = nextWords(w0, w1, w2, w3);
            fourRounds(abef, cdgh, w0, round);
            w1 = nextWords(w1, w2, w3, w0);
            fourRounds(abef, cdgh, w1, round + 4);
            w2 = nextWords(w2, w3, w0, w1);
            fourRounds(abef, cdgh, w2, round + 8);
            w3 = nextWords(w3, w0, w1, w2);
            fourRounds(abef, cdgh, w3, round + 12);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    // back to A B C D and E F G H
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

#else

bool cpuHasShaExtensions() { return false; }

#endif

}  // namespace vesk::sha256
