/*
 * Implements a package block that reads its stored bytes from the package contents by its own
 * index, plus the writer's pass that resets the header's data CRC and data length from what the
 * source delivers. A save calls beginWrite, then readForWrite until it returns 0, then endWrite.
 */
#include "vesk/zpkv3/ZpkBlock.h"

#include <stdexcept>

#include "vesk/zpkv3/PackageContents.h"
#include "vesk/zpkv3/RawBlockDataSource.h"
#include "vesk/zpkv3/ZpkCrc32.h"

namespace vesk::zpkv3 {

ZpkBlock::ZpkBlock(const BlockHeader& header, std::weak_ptr<PackageContents> package)
    : header_(header), package_(std::move(package)) {}

std::shared_ptr<ZpkBlock> ZpkBlock::create(const BlockHeader& header,
                                           std::weak_ptr<PackageContents> package) {
    std::shared_ptr<ZpkBlock> block(new ZpkBlock(header, std::move(package)));
    // The source needs a weak reference to the block, which exists only once the shared_ptr does;
    // hence the private constructor and this factory.
    block->source_ = std::make_shared<RawBlockDataSource>(std::weak_ptr<ZpkBlock>(block));
    return block;
}

std::uint32_t ZpkBlock::read(std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length) {
    const auto package = package_.lock();
    if (!package) throw std::runtime_error("Cannot read raw blocks because there is no file storage");
    return package->readBlockData(package->indexOf(this), offset, buffer, length);
}

void ZpkBlock::beginWrite() {
    writeCrc_ = 0;
    writeLength_ = 0;
    if (source_) source_->reset();
}

std::uint32_t ZpkBlock::readForWrite(std::uint8_t* buffer, std::uint32_t length) {
    // Without a source the block delivers no data, so endWrite records length 0.
    if (!source_) return 0;
    const std::uint32_t count = source_->read(buffer, length);
    writeCrc_ = zpkCrc32(buffer, count, writeCrc_);
    writeLength_ += count;
    return count;
}

void ZpkBlock::endWrite() {
    if (source_) source_->close();
    header_.setDataCrc(writeCrc_);
    header_.setDataLength(writeLength_);
    header_.setHeaderCrc(header_.computeHeaderCrc());
}

std::uint32_t ZpkBlock::readSizeHint() const { return source_ ? source_->readSizeHint() : 0; }

}  // namespace vesk::zpkv3
