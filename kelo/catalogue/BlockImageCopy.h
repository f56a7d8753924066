#pragma once

#include <QIODevice>

#include <cstdint>

#include "vesk/zpkv3/ZpkBlock.h"

namespace kelo {

// How a copy of a block's image into a device ended.
enum class BlockImageCopy : std::uint8_t {
    COPIED,              // every byte the source delivered is in the device
    SOURCE_ENDED_EARLY,  // a read gave nothing while the source was not at its end
    WRITE_FAILED,        // the device took fewer bytes than were read, or refused them
};

// Resets the source and copies everything it delivers into the device in
// pieces of at most copyPieceSize bytes, then closes the source. Every write
// is checked. What the source throws (a malformed block shows up only here,
// at its last unit) passes to the caller. The device's own flush and close
// stay with the caller, who knows what kind of device it is.
BlockImageCopy copyBlockImage(vesk::zpkv3::ZpkBlock::DataSource& source, QIODevice& output);

inline constexpr int copyPieceSize = 4096;

}  // namespace kelo
