#pragma once

#include <fstream>
#include <string>

#include "vesk/zpkv3/FileSource.h"

namespace vesk::zpkv3 {

// A package on disk, read through a binary std::ifstream that throws on bad
// and fail states. Its failures surface as the stream's own exception.
class StdIfstreamSource : public FileSource {
public:
    explicit StdIfstreamSource(const std::string& path);

    bool isOpen() const { return stream_.is_open(); }

    // The first call seeks to the end to learn the size and leaves the
    // stream there; the loader seeks to the start next.
    std::int64_t size() override;
    void skip(std::int64_t count) override;
    void seek(std::int64_t position) override;
    std::int64_t tell() override;
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override;

private:
    static constexpr std::int64_t UNKNOWN = -1;

    std::ifstream stream_;
    std::int64_t size_ = -1;
    // Where the stream stands, UNKNOWN after a skip or a failure.
    std::int64_t position_ = 0;
};

}  // namespace vesk::zpkv3
