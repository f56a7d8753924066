// Drives the payload reader and the SHA-256 with arbitrary input.
//
// The first bytes choose a sequence of reads of mixed widths over the rest of
// the input; the reader must never touch a byte beyond the count it was given
// (AddressSanitizer watches an exactly sized copy), must consume exactly what
// the successful reads asked for, and must refuse everything after its first
// failure. The same input is then hashed whole and in pieces whose sizes come
// from the input; both digests must agree.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vesk/EndianExtractor.h"
#include "vesk/Sha256.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void readInSteps(const std::uint8_t* steps, std::size_t stepCount, const std::vector<std::uint8_t>& payload) {
    vesk::PayloadExtractor reader(payload.data(), static_cast<std::uint32_t>(payload.size()));
    std::uint32_t expectedRemaining = static_cast<std::uint32_t>(payload.size());
    bool failedBefore = false;
    for (std::size_t index = 0; index < stepCount; ++index) {
        std::size_t width = 0;
        switch (steps[index] % 6) {
        case 0: { std::uint8_t value = 0; reader >> value; width = 1; break; }
        case 1: { bool value = false; reader >> value; width = 1; break; }
        case 2: { std::uint16_t value = 0; reader >> value; width = 2; break; }
        case 3: { std::uint32_t value = 0; reader >> value; width = 4; break; }
        case 4: { std::array<std::uint8_t, 16> value{}; reader >> value; width = 16; break; }
        default: {
            std::uint8_t value[64];
            width = steps[index] % 64;
            reader.readBytes(value, width);
            break;
        }
        }
        const bool fits = !failedBefore && width <= expectedRemaining;
        if (fits) expectedRemaining -= static_cast<std::uint32_t>(width);
        check(reader.failed() == (failedBefore || !fits));
        check(reader.remaining() == expectedRemaining);
        failedBefore = reader.failed();
    }
}

void hashInPieces(const std::uint8_t* data, std::size_t size) {
    const vesk::Sha256::Digest whole = vesk::Sha256::hash(data, size);
    vesk::Sha256 sha;
    std::size_t offset = 0;
    std::size_t step = 0;
    while (offset < size) {
        const std::size_t piece = std::min<std::size_t>(size - offset, data[step++ % size] % 131);
        sha.update(data + offset, piece);
        offset += piece;
        if (piece == 0) {
            sha.update(data + offset, 1);
            ++offset;
        }
    }
    check(sha.finish() == whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t stepCount = std::min<std::size_t>(data[0], size - 1);
    const std::vector<std::uint8_t> payload(data + 1 + stepCount, data + size);
    readInSteps(data + 1, stepCount, payload);
    hashInPieces(data, size);
    return 0;
}
