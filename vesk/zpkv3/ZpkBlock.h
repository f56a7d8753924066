#pragma once

#include <cstdint>
#include <memory>

#include "vesk/zpkv3/BlockHeader.h"
#include "vesk/zpkv3/BlockId.h"

namespace vesk::zpkv3 {

class PackageContents;

// One block of a loaded package: a copy of its header and a reference to the
// package contents its data is read from. Always held by std::shared_ptr.
//
// The reference to the package is weak: a block may be kept after its
// ZpkFile is gone (or loaded again), and reading it then throws instead of
// touching freed storage. The block owns its raw source, which refers back
// to the block weakly, so block and source never keep each other alive.
class ZpkBlock {
public:
    // A sequential byte stream over one block. Sources stack: the raw source
    // over the stored bytes, then deciphering, then header skipping.
    class DataSource {
    public:
        virtual ~DataSource() = default;
        // Rewinds to the first byte.
        virtual void reset() = 0;
        // Ends the use; a wrapping source passes it down.
        virtual void close() = 0;
        // Delivers up to `length` bytes; 0 at the end.
        virtual std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) = 0;
        // The largest read the source prefers per call, 0 for no preference;
        // a wrapping source answers what its inner source answers.
        virtual std::uint32_t readSizeHint() const = 0;
        // True when no further byte can be delivered.
        virtual bool atEnd() const = 0;
    };

    // Makes a block of `package` with its own raw source over itself.
    static std::shared_ptr<ZpkBlock> create(const BlockHeader& header,
                                            std::weak_ptr<PackageContents> package);

    virtual ~ZpkBlock() = default;
    ZpkBlock(const ZpkBlock&) = delete;
    ZpkBlock& operator=(const ZpkBlock&) = delete;

    // Reads stored bytes from `offset` within the block's data, clamped to the
    // block. Throws std::runtime_error when the package is no longer loaded.
    virtual std::uint32_t read(std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length);

    const BlockHeader& header() const { return header_; }
    BlockId blockId() const { return header_.blockId(); }
    std::uint32_t dataLength() const { return header_.dataLength(); }
    const std::shared_ptr<DataSource>& source() const { return source_; }

    // Used by the writer while it copies the block: the running CRC and length
    // of the bytes taken from the source become the header's data CRC and
    // data length, and the header CRC is recomputed.
    void beginWrite();
    std::uint32_t readForWrite(std::uint8_t* buffer, std::uint32_t length);
    void endWrite();
    std::uint32_t readSizeHint() const;

private:
    ZpkBlock(const BlockHeader& header, std::weak_ptr<PackageContents> package);

    BlockHeader header_;
    std::weak_ptr<PackageContents> package_;
    std::shared_ptr<DataSource> source_;
    std::uint32_t writeCrc_ = 0;
    std::uint32_t writeLength_ = 0;
};

}  // namespace vesk::zpkv3
