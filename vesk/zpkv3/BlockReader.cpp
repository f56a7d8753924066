/*
 * Builds a block reader by stacking a deciphering source over a raw source for the block, then
 * reads the metadata header from the start of the plain data and checks its CRC before keeping it.
 * Only the three header types instantiated at the end are compiled, so any other Header fails to
 * link.
 */
#include "vesk/zpkv3/BlockReader.h"

#include <array>
#include <stdexcept>

#include "vesk/zpkv3/DecryptDataSource.h"
#include "vesk/zpkv3/RawBlockDataSource.h"
#include "vesk/zpkv3/ReadFully.h"
#include "vesk/zpkv3/ZpkCrc32.h"

namespace vesk::zpkv3 {

template <typename Header>
BlockReader<Header>::BlockReader(const std::shared_ptr<ZpkBlock>& block,
                                 const std::shared_ptr<AuthResponseGenerator>& generator,
                                 const BlockKey& key)
    : block(block) {
    auto decrypt = std::make_shared<DecryptDataSource>(std::make_shared<RawBlockDataSource>(block), key);
    // The generator must be in place before readMetadataHeader runs, because the reset it triggers
    // asks the generator to answer the challenge.
    decrypt->setResponseGenerator(generator);
    source = decrypt;
    readMetadataHeader();
}

template <typename Header>
BlockReader<Header>::~BlockReader() = default;

template <typename Header>
void BlockReader<Header>::readMetadataHeader() {
    if (!block) throw std::runtime_error("Invalid block provided to the block reader.");
    // The reset restarts deciphering, so the header is always read from the first plain byte.
    source->reset();

    std::array<std::uint8_t, Header::size> bytes{};
    if (readFully(source, bytes.data(), Header::size, defaultMaxEmptyReads) != Header::size) {
        throw std::runtime_error("Bytes read does not match the expected metadata header length.");
    }
    const Header parsed = Header::parse(bytes.data());
    // The CRC is stored after every other field and covers all of them.
    constexpr std::uint32_t coveredBytes = Header::size - 4;
    // For a header of size 40, the CRC is checked over bytes 0 to 35.
    if (zpkCrc32(bytes.data(), coveredBytes) != parsed.crc) {
        throw std::runtime_error("Header checksum mis-matched.");
    }
    // The header is assigned only after the CRC matches, so a failed reread leaves any earlier
    // header in place.
    header = parsed;
}

template class BlockReader<ControlPodMetadataHeader>;
template class BlockReader<TalvikCpuAppMetadataHeader>;
template class BlockReader<TalvikCpuNetMetadataHeader>;

}  // namespace vesk::zpkv3
