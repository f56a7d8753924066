/*
 * Delivers a block's stored bytes by asking the block to read at a running position. The shared
 * form keeps the block alive; the weak form delivers nothing once the block is freed.
 */
#include "vesk/zpkv3/RawBlockDataSource.h"

namespace vesk::zpkv3 {

RawBlockDataSource::RawBlockDataSource(std::shared_ptr<ZpkBlock> block)
    : heldBlock_(std::move(block)), block_(heldBlock_) {}

RawBlockDataSource::RawBlockDataSource(std::weak_ptr<ZpkBlock> block) : block_(std::move(block)) {}

std::shared_ptr<ZpkBlock> RawBlockDataSource::block() const { return block_.lock(); }

void RawBlockDataSource::reset() { position_ = 0; }

void RawBlockDataSource::close() {}

std::uint32_t RawBlockDataSource::read(std::uint8_t* buffer, std::uint32_t length) {
    const auto block = this->block();
    if (!block) return 0;
    const std::uint32_t count = block->read(position_, buffer, length);
    position_ += count;
    return count;
}

std::uint32_t RawBlockDataSource::readSizeHint() const { return 0; }

bool RawBlockDataSource::atEnd() const {
    const auto block = this->block();
    return !block || position_ >= block->dataLength();
}

}  // namespace vesk::zpkv3
