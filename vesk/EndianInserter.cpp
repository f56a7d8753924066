#include "vesk/EndianInserter.h"

namespace vesk {

bool EndianInserter::reserve(std::size_t count) {
    if (failed_ || count > remaining_) {
        failed_ = true;
        return false;
    }
    remaining_ -= static_cast<std::uint32_t>(count);
    return true;
}

EndianInserter& EndianInserter::operator<<(std::uint8_t value) {
    if (reserve(1)) target_->push_back(value);
    return *this;
}

EndianInserter& EndianInserter::operator<<(std::uint16_t value) {
    if (!reserve(2)) return *this;
    target_->push_back(static_cast<std::uint8_t>(value >> 8));
    target_->push_back(static_cast<std::uint8_t>(value));
    return *this;
}

EndianInserter& EndianInserter::operator<<(std::uint32_t value) {
    if (!reserve(4)) return *this;
    target_->push_back(static_cast<std::uint8_t>(value >> 24));
    target_->push_back(static_cast<std::uint8_t>(value >> 16));
    target_->push_back(static_cast<std::uint8_t>(value >> 8));
    target_->push_back(static_cast<std::uint8_t>(value));
    return *this;
}

void EndianInserter::appendBytes(const std::uint8_t* bytes, std::size_t count) {
    if (!reserve(count) || count == 0) return;
    target_->insert(target_->end(), bytes, bytes + count);
}

}  // namespace vesk
