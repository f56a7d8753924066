#include "vesk/zpkv3/StdIfstreamSource.h"

namespace vesk::zpkv3 {

StdIfstreamSource::StdIfstreamSource(const std::string& path)
    : stream_(path, std::ios::in | std::ios::binary) {
    if (stream_.is_open()) stream_.exceptions(std::ios::badbit | std::ios::failbit);
}

std::int64_t StdIfstreamSource::size() {
    if (size_ < 0) {
        position_ = UNKNOWN;
        stream_.seekg(0, std::ios::end);
        size_ = std::int64_t(stream_.tellg());
        position_ = size_;
    }
    return size_;
}

void StdIfstreamSource::skip(std::int64_t count) {
    position_ = UNKNOWN;
    stream_.seekg(count, std::ios::cur);
}

// Asking the stream where it stands costs a system call, as does a seek, so
// the position is followed here and a seek to it is left out.
void StdIfstreamSource::seek(std::int64_t position) {
    if (position >= 0 && position == position_) return;
    position_ = UNKNOWN;
    stream_.seekg(position, std::ios::beg);
    position_ = position;
}

std::int64_t StdIfstreamSource::tell() { return std::int64_t(stream_.tellg()); }

std::uint32_t StdIfstreamSource::read(std::uint8_t* buffer, std::uint32_t length) {
    const std::int64_t start = position_;
    position_ = UNKNOWN;  // until the read has returned normally
    stream_.read(reinterpret_cast<char*>(buffer), std::streamsize(length));
    const auto count = std::uint32_t(stream_.gcount());
    if (start != UNKNOWN) position_ = start + count;
    return count;
}

}  // namespace vesk::zpkv3
