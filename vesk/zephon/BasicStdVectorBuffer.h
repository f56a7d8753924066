#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "vesk/zephon/Buffer.h"
#include "vesk/zephon/Notifier.h"

namespace vesk::zephon {

// A Buffer over a std::vector. The vector covers the held bytes and any
// reserved, uncommitted bytes after them; used_ counts the held ones. The
// storage is reused: clear() keeps the capacity and reserve() grows only when
// the reserved tail is too short.
template <typename Allocator = std::allocator<std::uint8_t>>
class BasicStdVectorBuffer : public Buffer {
public:
    static constexpr std::uint32_t MAXIMUM_SIZE = std::numeric_limits<std::int32_t>::max();

    std::uint32_t size() const override { return used_; }
    std::uint8_t* data() override { return storage_.data(); }
    const std::uint8_t* data() const override { return storage_.data(); }

    void consume(Notifier& notifier, std::uint32_t count) override {
        if (count > used_) {
            notifier.notifyError(NotifySource::BUFFER, NotifyError::CONSUME_BEYOND_HELD);
            count = used_;
        }
        storage_.erase(storage_.begin(), storage_.begin() + count);
        used_ -= count;
    }

    void clear() override {
        used_ = 0;
        storage_.clear();
    }

    std::uint32_t freeSpace() const override { return MAXIMUM_SIZE - used_; }

    // Grows the storage to used + count bytes (new bytes zero) when the
    // reserved tail is shorter. A request beyond freeSpace() is refused: the
    // buffer never holds more than MAXIMUM_SIZE bytes.
    std::uint8_t* reserve(Notifier&, std::uint32_t count) override {
        if (count > freeSpace()) {
            return nullptr;
        }
        const std::size_t wanted = std::size_t{used_} + count;
        if (storage_.size() < wanted) {
            storage_.resize(wanted, 0);
        }
        return storage_.data() + used_;
    }

    void commit(Notifier& notifier, std::uint32_t count) override {
        if (std::size_t{used_} + count > storage_.size()) {
            notifier.notifyError(NotifySource::BUFFER, NotifyError::COMMIT_BEYOND_RESERVED);
            used_ = static_cast<std::uint32_t>(storage_.size());
            return;
        }
        used_ += count;
    }

private:
    std::vector<std::uint8_t, Allocator> storage_;
    std::uint32_t used_ = 0;
};

using StdVectorBuffer = BasicStdVectorBuffer<>;

}  // namespace vesk::zephon
