#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QString>

#include "vesk/zpkv3/FileSource.h"
#include "vesk/zpkv3/MainHeader.h"
#include "vesk/zpkv3/ZpkBlock.h"

namespace vesk::zpkv3 {

class PackageContents;

// A ZPK v3 firmware package: a 256-byte main header, then per block an
// 88-byte block header followed by exactly its data length of bytes; the
// file ends with the last block's data.
//
//   +-------------+--------------+------+--------------+------+---
//   | main header | block header | data | block header | data | ...
//   |    256      |      88      |  n0  |      88      |  n1  |
//   +-------------+--------------+------+--------------+------+---
//
// Loading validates everything (headers, lengths, every CRC) before any block
// is handed out, and throws a standard exception with a fixed English text at
// the first fault. The storage stays open afterwards: block data is read from
// it on demand.
class ZpkFile {
public:
    ZpkFile();
    ~ZpkFile();
    ZpkFile(const ZpkFile&) = delete;
    ZpkFile& operator=(const ZpkFile&) = delete;

    // Takes ownership of the storage and loads from it. A second load replaces
    // the storage and the blocks; blocks of the earlier load can no longer be read.
    void load(std::unique_ptr<FileSource> storage);
    // Loads a file through QFile. Anything but a regular file (a folder, FIFO,
    // device or socket) throws "File is not a regular file" before it is opened.
    void load(const QString& path);
    // Loads a file through std::ifstream, with the same refusal; returns true
    // (failures throw).
    bool load(const std::string& path);

    const MainHeader& mainHeader() const;
    std::uint32_t blockCount() const;
    std::shared_ptr<ZpkBlock> block(std::uint32_t index) const;
    // Index of that very block object; a block of another file, even one with
    // the same bytes, throws std::runtime_error.
    std::uint32_t indexOf(const ZpkBlock* block) const;
    // Reads stored bytes of a block from `offset`, clamped to the block's end.
    std::uint32_t readBlockData(std::uint32_t index, std::uint32_t offset, std::uint8_t* buffer,
                                std::uint32_t length);
    // 256 + the sum over all blocks of (88 + data length).
    std::uint64_t expectedDataLength() const;

    // Writes the package again from the blocks' sources, with freshly computed
    // lengths and CRCs. The bytes go to a temporary file beside `path` that
    // replaces it only once complete, so a failed save leaves the old file as
    // it was and saving over the loaded file is safe. Returns false when the
    // file cannot be written; throws std::range_error when the package would
    // exceed the 32-bit length fields.
    bool save(const std::string& path);

private:
    std::shared_ptr<PackageContents> contents_;
};

}  // namespace vesk::zpkv3
