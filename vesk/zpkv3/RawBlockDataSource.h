#pragma once

#include <memory>

#include "vesk/zpkv3/ZpkBlock.h"

namespace vesk::zpkv3 {

// The stored (still enciphered) bytes of one block, from the first on.
class RawBlockDataSource : public ZpkBlock::DataSource {
public:
    // Holds the block (which may be empty: such a source is always at its end).
    explicit RawBlockDataSource(std::shared_ptr<ZpkBlock> block);
    // Refers to the block without keeping it alive; the form a block uses for
    // its own source. Once the block is gone the source is at its end.
    explicit RawBlockDataSource(std::weak_ptr<ZpkBlock> block);

    void reset() override;
    void close() override;
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override;
    std::uint32_t readSizeHint() const override;
    bool atEnd() const override;

private:
    std::shared_ptr<ZpkBlock> block() const;

    std::shared_ptr<ZpkBlock> heldBlock_;
    std::weak_ptr<ZpkBlock> block_;
    std::uint32_t position_ = 0;
};

}  // namespace vesk::zpkv3
