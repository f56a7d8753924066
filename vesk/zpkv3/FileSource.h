#pragma once

#include <cstdint>

namespace vesk::zpkv3 {

// Random-access storage of a whole package. Sizes and positions are 64-bit so
// that a file of 2 GiB or more is seen at its real size and refused, never
// misread through a truncated length. Failures throw std::runtime_error
// (or the stream's own exception for the std::ifstream form).
class FileSource {
public:
    virtual ~FileSource() = default;

    virtual std::int64_t size() = 0;
    // Moves the position forward by `count` bytes; past the end is allowed
    // (later reads deliver nothing).
    virtual void skip(std::int64_t count) = 0;
    virtual void seek(std::int64_t position) = 0;
    virtual std::int64_t tell() = 0;
    // Reads up to `length` bytes at the position and advances past them;
    // returns the number read, fewer only at the end of the storage.
    virtual std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) = 0;
};

}  // namespace vesk::zpkv3
