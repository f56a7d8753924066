#pragma once

#include <cstddef>
#include <cstdint>

// The block compression of SHA-256 (FIPS 180-4) on its own: each function
// takes the eight chaining words and `count` consecutive 64-byte blocks and
// leaves the chaining words after the last block. vesk::Sha256 picks one.
namespace vesk::sha256 {

void compressPortable(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);

// True when the CPU has the SHA extensions and the SSSE3 and SSE4.1
// instructions that go with them; always false off x86-64.
bool cpuHasShaExtensions();

#if defined(__x86_64__)
// Only to be called where cpuHasShaExtensions() is true.
void compressShaExtensions(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);

#endif

}  // namespace vesk::sha256
