// Loads arbitrary bytes as a ZPK v3 package from memory and, when that
// succeeds, reads every block through its own source and at odd offsets.
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "vesk/zpkv3/MemoryFileSource.h"
#include "vesk/zpkv3/ZpkFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vesk::zpkv3::ZpkFile file;
    try {
        file.load(std::make_unique<vesk::zpkv3::MemoryFileSource>(data, size));
    } catch (const std::exception&) {
        return 0;
    }
    std::vector<std::uint8_t> buffer(4096);
    for (std::uint32_t index = 0; index < file.blockCount(); ++index) {
        const auto block = file.block(index);
        if (file.indexOf(block.get()) != index) __builtin_trap();
        const auto& source = block->source();
        source->reset();
        std::uint64_t total = 0;
        while (!source->atEnd()) {
            const std::uint32_t count = source->read(buffer.data(), std::uint32_t(buffer.size()));
            if (count == 0) __builtin_trap();
            total += count;
        }
        if (total != block->dataLength()) __builtin_trap();
        // A huge length must be clamped to the block: the buffer holds the
        // block's data and nothing more, so a read past it is an overflow.
        const std::uint32_t length = block->dataLength();
        std::vector<std::uint8_t> whole(length);
        for (const std::uint32_t offset : {0u, length / 2, length, length + 1, 0xFFFFFFFFu}) {
            const std::uint32_t count = file.readBlockData(index, offset, whole.data(), 0xFFFFFFFFu);
            if (offset <= length && count != length - offset) __builtin_trap();
        }
    }
    return 0;
}
