// Two passes over every input:
// - as a ZPK v3 package loaded from memory: when it loads, every block is
//   read through its own source and at odd offsets, deciphered twice (the
//   passes must agree) and read with the block reader of each metadata
//   header kind, copying the image behind a header that passes;
// - as the plain units of one block, which the test writer enciphers with the
//   test key set and packs, so that the fuzzer drives the deciphered bytes
//   (metadata headers, padding counts, stray bytes) past every CRC.
// The test key set is installed, so enciphered seed packages decipher too.
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QtGlobal>

#include "fixtures/TestKeys.h"
#include "fixtures/ZpkPackageWriter.h"
#include "vesk/KeyMaterial.h"
#include "vesk/zpkv3/AuthResponseGeneratorRegistry.h"
#include "vesk/zpkv3/BlockReader.h"
#include "vesk/zpkv3/DecryptDataSource.h"
#include "vesk/zpkv3/FixedSecretAuthResponseGenerator.h"
#include "vesk/zpkv3/MemoryFileSource.h"
#include "vesk/zpkv3/RawBlockDataSource.h"
#include "vesk/zpkv3/SkipHeaderDataSource.h"
#include "vesk/zpkv3/ZpkFile.h"

namespace {

using namespace vesk::zpkv3;

void checkContainer(ZpkFile& file, std::uint32_t index) {
    std::vector<std::uint8_t> buffer(4096);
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

// The registered generator of the block's kind, or one of our own for kinds
// without a row, so that every block is deciphered.
std::shared_ptr<AuthResponseGenerator> generatorFor(const ZpkBlock& block) {
    if (auto generator = makeAuthResponseGenerator(block.blockId())) return generator;
    return std::make_shared<FixedSecretAuthResponseGenerator>("fuzz label", "fuzz secret");
}

BlockKey keyFor(const ZpkBlock& block) {
    return vesk::blockKey(vesk::BlockKeySet::FIRST, block.blockId().text()).value_or(BlockKey{});
}

// One whole pass in reads of a changing size; false when the source throws.
bool decipher(DecryptDataSource& source, std::vector<std::uint8_t>& plain) {
    plain.clear();
    std::uint8_t buffer[97];
    std::uint32_t chunk = 1;
    try {
        source.reset();
        for (;;) {
            const std::uint32_t count = source.read(buffer, chunk);
            if (count > chunk) __builtin_trap();
            plain.insert(plain.end(), buffer, buffer + count);
            if (count < chunk) break;
            chunk = chunk % sizeof buffer + 1;
        }
    } catch (const std::runtime_error&) {
        return false;
    }
    if (!source.atEnd()) __builtin_trap();
    return true;
}

void checkDeciphering(const std::shared_ptr<ZpkBlock>& block) {
    DecryptDataSource source(std::make_shared<RawBlockDataSource>(block), keyFor(*block));
    source.setResponseGenerator(generatorFor(*block));
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> second;
    const bool firstDone = decipher(source, first);
    const bool secondDone = decipher(source, second);
    if (firstDone != secondDone || first != second) __builtin_trap();
    if (firstDone && first.size() + DecryptDataSource::CryptoHeaderSize > block->dataLength()) __builtin_trap();
}

template <typename Header>
void checkReader(const std::shared_ptr<ZpkBlock>& block) {
    try {
        BlockReader<Header> reader(block, generatorFor(*block), keyFor(*block));
        if (!reader.header) __builtin_trap();
        SkipHeaderDataSource image(Header::size, reader.source);
        image.reset();
        std::uint8_t buffer[4096];
        while (!image.atEnd()) {
            if (image.read(buffer, sizeof buffer) == 0) break;
        }
        image.close();
    } catch (const std::runtime_error&) {
    }
}

void checkPackage(const std::uint8_t* data, std::size_t size) {
    ZpkFile file;
    try {
        file.load(std::make_unique<MemoryFileSource>(data, size));
    } catch (const std::exception&) {
        return;
    }
    for (std::uint32_t index = 0; index < file.blockCount(); ++index) {
        checkContainer(file, index);
        const auto block = file.block(index);
        checkDeciphering(block);
        checkReader<ControlPodMetadataHeader>(block);
        checkReader<TalvikCpuAppMetadataHeader>(block);
        checkReader<TalvikCpuNetMetadataHeader>(block);
    }
}

void silence(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kelo::test::TestKeys keys;
    static const QtMessageHandler previous = qInstallMessageHandler(silence);
    (void)previous;

    checkPackage(data, size);

    kelo::test::ZpkTestPackage package;
    package.blocks.push_back(kelo::test::ZpkPackageWriter::encipheredUnitsBlock(
        "OSL2CPM1", kelo::test::Bytes(data, data + size)));
    const kelo::test::Bytes packed = kelo::test::ZpkPackageWriter::build(package);
    checkPackage(packed.data(), packed.size());
    return 0;
}
