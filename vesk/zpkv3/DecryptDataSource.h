#pragma once

// Stored data of an enciphered block, as the inner source delivers it:
//
//   offset  size    content
//        0  128     crypto header H
//      128  32 * n  enciphered units
//
// challenge = SHA-256(H[0..95])
// response  = the block kind's auth-response generator applied to challenge
// counter   = SHA-256(H || response || block key), a 256-bit little-endian number
// unit i    = stored unit i xor SHA-256(counter + i)
//
// The last byte of the last plain unit, p (0 to 32), says how many of that
// unit's bytes are padding: only its first 32 - p bytes are data.

#include <array>
#include <cstdint>
#include <memory>

#include "vesk/zpkv3/AuthResponseGenerator.h"
#include "vesk/zpkv3/BlockKey.h"
#include "vesk/zpkv3/ZpkBlock.h"

namespace vesk::zpkv3 {

class DecryptDataSource : public ZpkBlock::DataSource {
public:
    static constexpr std::uint32_t CryptoHeaderSize = 128;
    static constexpr std::uint32_t UnitSize = 32;
    // The most stored bytes taken from the inner source in one read.
    static constexpr std::uint32_t StoredChunk = 4096;
    using Counter = std::array<std::uint8_t, 32>;

    DecryptDataSource(std::shared_ptr<ZpkBlock::DataSource> inner, const BlockKey& key);

    // Attaches the generator once; a second one is refused (logged, false) and
    // the first stays.
    bool setResponseGenerator(std::shared_ptr<AuthResponseGenerator> generator);

    // Reads the crypto header again and derives the counter again, so every
    // pass delivers the same plain bytes. Throws std::runtime_error on a short
    // header or a missing generator.
    void reset() override;
    void close() override;
    // Throws std::runtime_error on a stored length that is not 128 plus a
    // multiple of 32, on a padding count above 32, and when the source has not
    // been reset successfully since it was made or since its last failure.
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override;
    std::uint32_t readSizeHint() const override { return 0; }
    bool atEnd() const override;

    // Adds one to a little-endian counter; a carry out of the top byte is lost.
    static void incrementCounter(Counter& counter);

private:
    bool takeNextUnit(std::uint32_t wanted);
    void decipherStoredUnits();
    void loadNextUnit();
    [[noreturn]] void fail(const char* error);

    std::shared_ptr<ZpkBlock::DataSource> inner_;
    const BlockKey key_;
    std::array<std::uint8_t, CryptoHeaderSize> cryptoHeader_{};
    std::array<std::uint8_t, UnitSize> unit_{};
    // Units read ahead from the inner source and deciphered,
    // [storedBegin_, storedEnd_).
    std::array<std::uint8_t, StoredChunk> stored_{};
    // The counters of the units read ahead and their keystream.
    std::array<std::uint8_t, StoredChunk> counters_{};
    std::array<std::uint8_t, StoredChunk> keystream_{};
    std::uint32_t storedBegin_ = 0;
    std::uint32_t storedEnd_ = 0;
    // Index of the next byte of unit_ to deliver; UnitSize when it is used up.
    std::uint8_t position_ = UnitSize;
    Counter counter_{};
    std::shared_ptr<AuthResponseGenerator> generator_;
    bool ready_ = false;
};

}  // namespace vesk::zpkv3
