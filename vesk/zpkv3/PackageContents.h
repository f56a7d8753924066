#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vesk/zpkv3/FileSource.h"
#include "vesk/zpkv3/MainHeader.h"

namespace vesk::zpkv3 {

class ZpkBlock;

// What one load of a package produced: its main header, its blocks in file
// order and the storage their data is read from. A ZpkFile owns it; blocks
// refer to it weakly, so a block that outlives its file cannot reach freed
// storage.
class PackageContents {
public:
    struct Entry {
        std::shared_ptr<ZpkBlock> block;
        std::uint32_t dataOffset;  // file position of the block's first data byte
        std::uint32_t dataLength;  // how far the storage moved past the data while loading
    };

    explicit PackageContents(std::unique_ptr<FileSource> storage = {});

    MainHeader mainHeader;
    std::vector<Entry> entries;
    std::unique_ptr<FileSource> storage;

    std::uint32_t blockCount() const { return std::uint32_t(entries.size()); }
    std::shared_ptr<ZpkBlock> block(std::uint32_t index) const;
    std::uint32_t indexOf(const ZpkBlock* block) const;
    std::uint32_t readBlockData(std::uint32_t index, std::uint32_t offset, std::uint8_t* buffer,
                                std::uint32_t length);
    std::uint64_t expectedDataLength() const;
};

}  // namespace vesk::zpkv3
