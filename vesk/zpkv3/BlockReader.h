#pragma once

#include <memory>
#include <optional>

#include "vesk/zpkv3/AuthResponseGenerator.h"
#include "vesk/zpkv3/BlockKey.h"
#include "vesk/zpkv3/RevisionedProductMetadataHeader.h"
#include "vesk/zpkv3/TalvikCpuAppMetadataHeader.h"
#include "vesk/zpkv3/TalvikCpuNetMetadataHeader.h"
#include "vesk/zpkv3/ZpkBlock.h"

namespace vesk::zpkv3 {

// Opens one block: stacks a raw source and a deciphering source over it, then
// reads and checks the metadata header at the start of the plain data. The
// check runs in the constructor, so a reader exists only with a valid header;
// every failure is a std::runtime_error that the caller logs before skipping
// the block. Afterwards `source` stands just behind the header.
//
// Header is one of the three metadata header types: it offers `size`, the
// stored `crc` and `parse`, which takes the fields and checks the versions.
template <typename Header>
class BlockReader {
public:
    BlockReader(const std::shared_ptr<ZpkBlock>& block,
                const std::shared_ptr<AuthResponseGenerator>& generator, const BlockKey& key);
    ~BlockReader();

    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Rewinds the plain data and reads the header again.
    void readMetadataHeader();

    std::shared_ptr<ZpkBlock> block;
    std::shared_ptr<ZpkBlock::DataSource> source;
    std::optional<Header> header;
};

extern template class BlockReader<ControlPodMetadataHeader>;
extern template class BlockReader<TalvikCpuAppMetadataHeader>;
extern template class BlockReader<TalvikCpuNetMetadataHeader>;

}  // namespace vesk::zpkv3
