#include "vesk/zpkv3/PackageContents.h"

#include <stdexcept>

#include "vesk/zpkv3/BlockHeader.h"
#include "vesk/zpkv3/ZpkBlock.h"

namespace vesk::zpkv3 {

PackageContents::PackageContents(std::unique_ptr<FileSource> storage)
    : storage(std::move(storage)) {}

std::shared_ptr<ZpkBlock> PackageContents::block(std::uint32_t index) const {
    if (index >= entries.size()) throw std::out_of_range("Block index out of range.");
    return entries[index].block;
}

std::uint32_t PackageContents::indexOf(const ZpkBlock* block) const {
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].block.get() == block) return std::uint32_t(index);
    }
    throw std::runtime_error("Block not in file.");
}

std::uint32_t PackageContents::readBlockData(std::uint32_t index, std::uint32_t offset,
                                             std::uint8_t* buffer, std::uint32_t length) {
    if (!storage) throw std::runtime_error("Cannot read raw blocks because there is no file storage");
    if (index >= entries.size()) throw std::out_of_range("Block index out of range.");
    const Entry& entry = entries[index];
    if (offset > entry.dataLength) return 0;
    // Compared as a remainder, so that a huge length cannot wrap the end
    // position and read past the block.
    const std::uint32_t count = length > entry.dataLength - offset ? entry.dataLength - offset : length;
    storage->seek(std::int64_t(entry.dataOffset) + offset);
    // A storage that reports more than was asked for (a device's -1 passed
    // on as a count) would have the caller run past its buffer.
    const std::uint32_t read = storage->read(buffer, count);
    if (read > count) throw std::runtime_error("Failed to read");
    return read;
}

std::uint64_t PackageContents::expectedDataLength() const {
    std::uint64_t length = MainHeader::SIZE;
    for (const Entry& entry : entries) length += BlockHeader::SIZE + std::uint64_t(entry.dataLength);
    return length;
}

}  // namespace vesk::zpkv3
