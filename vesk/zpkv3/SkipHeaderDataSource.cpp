#include "vesk/zpkv3/SkipHeaderDataSource.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "vesk/zpkv3/ReadFully.h"

namespace vesk::zpkv3 {

namespace {

std::int32_t checkedHeaderLength(std::int32_t headerLength) {
    // Read as unsigned, a negative length would make reset try to drop
    // gigabytes and fail on every block with a misleading message.
    if (headerLength < 0) throw std::invalid_argument("Metadata header length can not be negative.");
    return headerLength;
}

}  // namespace

SkipHeaderDataSource::SkipHeaderDataSource(const std::int32_t& headerLength,
                                           std::shared_ptr<ZpkBlock::DataSource> inner)
    : headerLength_(checkedHeaderLength(headerLength)), inner_(std::move(inner)) {}

void SkipHeaderDataSource::reset() {
    if (!inner_) return;
    inner_->reset();
    // The header is dropped in chunks so that any length works without a
    // buffer of its size.
    std::array<std::uint8_t, 256> discard{};
    auto remaining = static_cast<std::uint32_t>(headerLength_);
    while (remaining > 0) {
        const std::uint32_t chunk = std::min<std::uint32_t>(remaining, discard.size());
        if (readFully(inner_, discard.data(), chunk, defaultMaxEmptyReads) != chunk) {
            throw std::runtime_error("Insufficient data to skip metadata header.");
        }
        remaining -= chunk;
    }
}

void SkipHeaderDataSource::close() {
    if (inner_) inner_->close();
}

std::uint32_t SkipHeaderDataSource::read(std::uint8_t* buffer, std::uint32_t length) {
    return inner_ ? inner_->read(buffer, length) : 0;
}

std::uint32_t SkipHeaderDataSource::readSizeHint() const {
    return inner_ ? inner_->readSizeHint() : 0;
}

bool SkipHeaderDataSource::atEnd() const {
    return inner_ ? inner_->atEnd() : true;
}

}  // namespace vesk::zpkv3
