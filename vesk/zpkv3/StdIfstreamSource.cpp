#include "vesk/zpkv3/StdIfstreamSource.h"

namespace vesk::zpkv3 {

StdIfstreamSource::StdIfstreamSource(const std::string& path)
    : stream_(path, std::ios::in | std::ios::binary) {
    if (stream_.is_open()) stream_.exceptions(std::ios::badbit | std::ios::failbit);
}

std::int64_t StdIfstreamSource::size() {
    if (size_ < 0) {
        stream_.seekg(0, std::ios::end);
        size_ = std::int64_t(stream_.tellg());
    }
    return size_;
}

void StdIfstreamSource::skip(std::int64_t count) { stream_.seekg(count, std::ios::cur); }

void StdIfstreamSource::seek(std::int64_t position) { stream_.seekg(position, std::ios::beg); }

std::int64_t StdIfstreamSource::tell() { return std::int64_t(stream_.tellg()); }

std::uint32_t StdIfstreamSource::read(std::uint8_t* buffer, std::uint32_t length) {
    stream_.read(reinterpret_cast<char*>(buffer), std::streamsize(length));
    return std::uint32_t(stream_.gcount());
}

}  // namespace vesk::zpkv3
