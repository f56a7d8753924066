/*
 * Serves a package from an owned byte vector through a 64-bit position that may run past the end;
 * reads clamp to whatever is left.
 */
#include "vesk/zpkv3/MemoryFileSource.h"

#include <algorithm>
#include <stdexcept>

namespace vesk::zpkv3 {

MemoryFileSource::MemoryFileSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

MemoryFileSource::MemoryFileSource(const std::uint8_t* bytes, std::size_t length)
    : bytes_(bytes, bytes + length) {}

std::int64_t MemoryFileSource::size() { return std::int64_t(bytes_.size()); }

void MemoryFileSource::skip(std::int64_t count) {
    // Only a backward skip that would go below zero throws; a forward skip may pass the end.
    if (count < 0 && -count > position_) throw std::runtime_error("Failed to seek forward");
    position_ += count;
}

void MemoryFileSource::seek(std::int64_t position) {
    if (position < 0) throw std::runtime_error("Failed to seek to exact position");
    position_ = position;
}

std::int64_t MemoryFileSource::tell() { return position_; }

std::uint32_t MemoryFileSource::read(std::uint8_t* buffer, std::uint32_t length) {
    // Past the end, size() - position_ is negative and clamps to 0. With 10 bytes and the position
    // at 12, nothing is copied and 0 is returned.
    const std::int64_t available = std::max<std::int64_t>(0, size() - position_);
    const auto count = std::uint32_t(std::min<std::int64_t>(length, available));
    if (count > 0) std::copy_n(bytes_.data() + position_, count, buffer);
    position_ += count;
    return count;
}

}  // namespace vesk::zpkv3
