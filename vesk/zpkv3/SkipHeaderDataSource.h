#pragma once

#include <cstdint>
#include <memory>

#include "vesk/zpkv3/ZpkBlock.h"

namespace vesk::zpkv3 {

// Hides the first headerLength bytes of its inner source: image extraction
// puts it over a block's plain data so that the image file gets the image
// without its metadata header.
class SkipHeaderDataSource : public ZpkBlock::DataSource {
public:
    // A negative header length throws std::invalid_argument.
    SkipHeaderDataSource(const std::int32_t& headerLength,
                         std::shared_ptr<ZpkBlock::DataSource> inner);

    // Resets the inner source and drops the header; fewer bytes than the
    // header throw std::runtime_error. Without an inner source, nothing.
    void reset() override;
    void close() override;
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override;
    std::uint32_t readSizeHint() const override;
    bool atEnd() const override;

private:
    const std::int32_t headerLength_;
    std::shared_ptr<ZpkBlock::DataSource> inner_;
};

}  // namespace vesk::zpkv3
