#pragma once

#include <vector>

#include "vesk/zpkv3/FileSource.h"

namespace vesk::zpkv3 {

// A package held in memory (a copy of the given bytes). Seeking or skipping
// past the end is allowed and later reads deliver nothing, as with a file.
class MemoryFileSource : public FileSource {
public:
    explicit MemoryFileSource(std::vector<std::uint8_t> bytes);
    MemoryFileSource(const std::uint8_t* bytes, std::size_t length);

    std::int64_t size() override;
    void skip(std::int64_t count) override;
    void seek(std::int64_t position) override;
    std::int64_t tell() override;
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override;

private:
    std::vector<std::uint8_t> bytes_;
    std::int64_t position_ = 0;
};

}  // namespace vesk::zpkv3
