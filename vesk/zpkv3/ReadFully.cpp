/*
 * Loops over a source's reads to fill a buffer, tolerating short and empty reads.
 */
#include "vesk/zpkv3/ReadFully.h"

namespace vesk::zpkv3 {

std::uint32_t readFully(const std::shared_ptr<ZpkBlock::DataSource>& source, std::uint8_t* buffer,
                        std::uint32_t length, std::uint32_t maxEmptyReads) {
    if (!source) return 0;
    std::uint32_t total = 0;
    std::uint32_t emptyReads = 0;
    while (total < length) {
        const std::uint32_t count = source->read(buffer + total, length - total);
        if (count > 0) {
            total += count;
            continue;
        }
        if (source->atEnd()) break;
        // An empty read while the source is not at its end counts toward the limit; a
        // maxEmptyReads of 0 or 1 stops at the first one.
        if (++emptyReads >= maxEmptyReads) break;
    }
    return total;
}

}  // namespace vesk::zpkv3
