#pragma once

#include <cstdint>
#include <memory>

#include "vesk/zpkv3/ZpkBlock.h"

namespace vesk::zpkv3 {

// Reads until length bytes have come, the source reports its end, or
// maxEmptyReads reads in a row delivered nothing while the source was not at
// its end. Returns the bytes obtained. An empty source pointer obtains none.
std::uint32_t readFully(const std::shared_ptr<ZpkBlock::DataSource>& source, std::uint8_t* buffer,
                        std::uint32_t length, std::uint32_t maxEmptyReads);

// What every caller of readFully passes as maxEmptyReads.
inline constexpr std::uint32_t defaultMaxEmptyReads = 5;

}  // namespace vesk::zpkv3
