/*
 * Tests BlockReader, whose constructor takes a block of a loaded ZpkFile, an auth response
 * generator and a block key, deciphers the block and parses a kind-specific metadata header,
 * throwing runtime_error with a message on failure. Helpers write a one-block package with
 * ZpkPackageWriter, load it into ZpkFile over an in-memory file source, and pair the block with
 * the generator and first-set key for its kind. The fixture's TestKeys member keeps test key
 * material installed for the length of each test. Cases check that version fields are judged
 * before the checksum, that plain data shorter than the header is refused, and that the reader's
 * source can be rewound or wrapped to reach the image after the header.
 */
#include "vesk/zpkv3/BlockReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "fixtures/DataSourceReading.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestKeys.h"
#include "fixtures/ZpkMetadataHeaders.h"
#include "fixtures/ZpkPackageWriter.h"
#include "vesk/KeyMaterial.h"
#include "vesk/zpkv3/AuthResponseGeneratorRegistry.h"
#include "vesk/zpkv3/BlockKinds.h"
#include "vesk/zpkv3/DecryptDataSource.h"
#include "vesk/zpkv3/MemoryFileSource.h"
#include "vesk/zpkv3/RawBlockDataSource.h"
#include "vesk/zpkv3/SkipHeaderDataSource.h"
#include "vesk/zpkv3/ZpkFile.h"

namespace vesk::zpkv3 {
namespace {

using kelo::test::Bytes;
using kelo::test::patternBytes;
using kelo::test::readToEnd;
using kelo::test::runtimeErrorOf;
using kelo::test::ControlPodHeaderBuilder;
using kelo::test::TalvikCpuAppHeaderBuilder;
using kelo::test::TalvikCpuNetHeaderBuilder;
using kelo::test::ZpkPackageWriter;
using kelo::test::ZpkTestBlock;
using kelo::test::ZpkTestPackage;

using ControlPodReader = BlockReader<ControlPodMetadataHeader>;
using CpuAppReader = BlockReader<TalvikCpuAppMetadataHeader>;
using CpuNetReader = BlockReader<TalvikCpuNetMetadataHeader>;

// Kind texts used both to choose the header type and to look up the key and generator.
const std::string controlPod(blockkind::ostrel2ControlPodModel1);
const std::string cpuApp(blockkind::ostrel2TalvikCpuApp);
const std::string cpuNet(blockkind::ostrel2TalvikCpuNet);


// Flips one bit of the final byte, which the cases treat as part of the trailing checksum, so only
// the CRC goes stale while every field keeps its value.
Bytes withStaleCrc(Bytes header) {
    header.back() ^= 0x01;
    return header;
}

// Shortens the bytes to length; the cases use it to drop the last byte of a header.
Bytes cut(Bytes bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

// Serialises the package and loads the bytes; the ZpkFile owns the memory source, so blocks taken
// from it stay readable while the file lives.
std::unique_ptr<ZpkFile> loaded(const ZpkTestPackage& package) {
    auto file = std::make_unique<ZpkFile>();
    file->load(std::make_unique<MemoryFileSource>(ZpkPackageWriter::build(package)));
    return file;
}

std::unique_ptr<ZpkFile> loadedBlock(const ZpkTestBlock& block) {
    ZpkTestPackage package;
    package.blocks.push_back(block);
    return loaded(package);
}

// The key and generator the catalogue would take for the block kind.
BlockKey keyOf(const std::string& kind) {
    // Dereferences the lookup result directly, so the kind must have a key in the FIRST set.
    return *vesk::blockKey(BlockKeySet::FIRST, kind);
}

std::shared_ptr<AuthResponseGenerator> generatorOf(const std::string& kind) {
    return makeAuthResponseGenerator(blockIdOf(kind));
}

template <typename Reader>
std::unique_ptr<Reader> readerOf(const std::shared_ptr<ZpkBlock>& block, const std::string& kind) {
    // Construction does the reading and header parsing, so building the reader is itself the test.
    return std::make_unique<Reader>(block, generatorOf(kind), keyOf(kind));
}

// The error of a reader of the kind's header type over a block whose plain data is given.
std::string readerError(const std::string& kind, const Bytes& plain) {
    // Enciphers the given plain bytes as the block's whole data. A reader is built only for the
    // error its constructor throws, and runtimeErrorOf turns that into the message, or "no error"
    // when nothing is thrown.
    const auto file = loadedBlock(ZpkPackageWriter::encipheredBlock(kind, plain));
    const auto block = file->block(0);
    return runtimeErrorOf([&] {
        if (kind == controlPod) readerOf<ControlPodReader>(block, kind);
        if (kind == cpuApp) readerOf<CpuAppReader>(block, kind);
        if (kind == cpuNet) readerOf<CpuNetReader>(block, kind);
    });
}

// Holds TestKeys so the writer and the readers in each test use the same installed material.
class BlockReaderTest : public ::testing::Test {
protected:
    kelo::test::TestKeys keys;
};

TEST_F(BlockReaderTest, HeaderVersionsAndChecksumsAreCheckedVersionFirst) {
    const Bytes image = patternBytes(300);
    // Each builder starts from a valid header and applies one change. bytes() writes a CRC over
    // the changed fields, so unless withStaleCrc or a copied CRC follows, only the changed field
    // is wrong.
    const auto controlPodHeader = [](auto change) {
        ControlPodHeaderBuilder header;
        change(header);
        return header.bytes();
    };
    const auto cpuAppHeader = [](auto change) {
        TalvikCpuAppHeaderBuilder header;
        change(header);
        return header.bytes();
    };
    const auto cpuNetHeader = [](auto change) {
        TalvikCpuNetHeaderBuilder header;
        change(header);
        return header.bytes();
    };
    // Leaves the valid default header untouched.
    const auto same = [](auto&) {};
    struct Case {
        const char* name;
        // A reference to the namespace-scope kind strings, which outlive the case array.
        const std::string& kind;
        Bytes header;
        std::string error;
    } cases[] = {
        {"control pod: valid", controlPod, controlPodHeader(same), "no error"},
        {"control pod: mask 0 is still valid", controlPod,
         controlPodHeader([](auto& h) { h.hardwareVersionMask = 0; }), "no error"},
        {"control pod: revision 3", controlPod, controlPodHeader([](auto& h) { h.revision = 3; }),
         "Mis-matched block header version."},
        {"control pod: revision 1", controlPod, controlPodHeader([](auto& h) { h.revision = 1; }),
         "Mis-matched block header version."},
        {"control pod: revision 3 with a wrong CRC reports the revision", controlPod,
         withStaleCrc(controlPodHeader([](auto& h) { h.revision = 3; })), "Mis-matched block header version."},
        {"control pod: client metadata version 2", controlPod,
         controlPodHeader([](auto& h) { h.clientMetadataVersion = 2; }), "Mis-matched block header version."},
        {"control pod: client metadata version 0 with a wrong CRC", controlPod,
         withStaleCrc(controlPodHeader([](auto& h) { h.clientMetadataVersion = 0; })),
         "Mis-matched block header version."},
        {"control pod: wrong CRC", controlPod, withStaleCrc(controlPodHeader(same)), "Header checksum mis-matched."},
        {"control pod: a changed field under the old CRC", controlPod,
         [] {
             // Keeps the last four bytes, the CRC of the original header, over a header whose
             // pairing value changed; this shows the checksum covers that field.
             ControlPodHeaderBuilder header;
             const Bytes original = header.bytes();
             header.pairingValue = 0x0101;
             Bytes changed = header.bytes();
             std::copy(original.end() - 4, original.end(), changed.end() - 4);
             return changed;
         }(),
         "Header checksum mis-matched."},

        {"CPUAPP: valid", cpuApp, cpuAppHeader(same), "no error"},
        {"CPUAPP: revision 2", cpuApp, cpuAppHeader([](auto& h) { h.revision = 2; }),
         "Mis-matched block header version."},
        {"CPUAPP: revision 0 with a wrong CRC", cpuApp,
         withStaleCrc(cpuAppHeader([](auto& h) { h.revision = 0; })), "Mis-matched block header version."},
        {"CPUAPP: metadata version 2", cpuApp, cpuAppHeader([](auto& h) { h.metadataVersion = 2; }),
         "Mis-matched block Talvik CPUAPP header version."},
        {"CPUAPP: revision checked before metadata version", cpuApp,
         cpuAppHeader([](auto& h) {
             // Both fields are wrong, and the revision message is expected, which fixes the order
             // of the two checks.
             h.revision = 7;
             h.metadataVersion = 7;
         }),
         "Mis-matched block header version."},
        {"CPUAPP: metadata version 2 with a wrong CRC", cpuApp,
         withStaleCrc(cpuAppHeader([](auto& h) { h.metadataVersion = 2; })),
         "Mis-matched block Talvik CPUAPP header version."},
        {"CPUAPP: wrong CRC", cpuApp, withStaleCrc(cpuAppHeader(same)), "Header checksum mis-matched."},

        {"CPUNET: valid", cpuNet, cpuNetHeader(same), "no error"},
        {"CPUNET: version 2", cpuNet, cpuNetHeader([](auto& h) { h.version = 2; }),
         "Mis-matched block for CPUNET header version."},
        {"CPUNET: version 0 with a wrong CRC", cpuNet, withStaleCrc(cpuNetHeader([](auto& h) { h.version = 0; })),
         "Mis-matched block for CPUNET header version."},
        {"CPUNET: wrong CRC", cpuNet, withStaleCrc(cpuNetHeader(same)), "Header checksum mis-matched."},
    };
    for (const auto& c : cases) {
        // Each case runs once with an image after the header and once with the header alone; both
        // must give the same result, so the header checks depend on nothing after the header.
        EXPECT_EQ(readerError(c.kind, kelo::test::plainBlockData(c.header, image)), c.error) << c.name;
        EXPECT_EQ(readerError(c.kind, c.header), c.error) << c.name << ", header alone";
    }
}

// Each case cuts the header to one byte short of its length as the case names give it: 21, 53 and
// 40 for the three kinds.
TEST_F(BlockReaderTest, PlainDataShorterThanTheHeaderIsRefused) {
    const std::string shortHeader = "Bytes read does not match the expected metadata header length.";
    struct Case {
        const char* name;
        const std::string& kind;
        Bytes plain;
    } cases[] = {
        {"control pod header less one byte", controlPod, cut(ControlPodHeaderBuilder().bytes(), 20)},
        {"CPUAPP header less one byte", cpuApp, cut(TalvikCpuAppHeaderBuilder().bytes(), 52)},
        {"CPUNET header less one byte", cpuNet, cut(TalvikCpuNetHeaderBuilder().bytes(), 39)},
        {"no plain data at all", controlPod, Bytes()},
    };
    for (const auto& c : cases) EXPECT_EQ(readerError(c.kind, c.plain), shortHeader) << c.name;

    // One unit whose padding count 20 leaves 12 plain bytes.
    Bytes unit = patternBytes(32);
    // 12 plain bytes are fewer than the 21 of a control pod header, so a block whose cipher layout
    // is sound still fails on header length.
    unit[31] = 20;
    const auto file = loadedBlock(ZpkPackageWriter::encipheredUnitsBlock(controlPod, unit));
    EXPECT_EQ(runtimeErrorOf([&] { readerOf<ControlPodReader>(file->block(0), controlPod); }), shortHeader);
}

TEST_F(BlockReaderTest, ValidHeaderIsKeptAndTheSourceStandsBehindIt) {
    TalvikCpuAppHeaderBuilder header;
    header.versionMajor = 3;
    header.versionMinor = 14;
    header.versionPatch = 159;
    // The top bit is set so the check shows the mask comes back as the full unsigned 32-bit value.
    header.hardwareVersionMask = 0x80000006;
    header.imageId = kelo::test::imageIdFrom(0x90);
    header.pairingValue = 0xBEEF;
    const Bytes image = patternBytes(5000);
    const auto file = loadedBlock(
        ZpkPackageWriter::encipheredBlock(cpuApp, kelo::test::plainBlockData(header.bytes(), image)));

    const auto reader = readerOf<CpuAppReader>(file->block(0), cpuApp);
    ASSERT_TRUE(reader->header.has_value());
    EXPECT_EQ(reader->block, file->block(0));
    EXPECT_EQ(reader->header->versionMajor, 3);
    EXPECT_EQ(reader->header->versionMinor, 14);
    EXPECT_EQ(reader->header->versionPatch, 159);
    EXPECT_EQ(reader->header->hardwareVersionMask, 0x80000006u);
    EXPECT_EQ(reader->header->imageId, kelo::test::imageIdFrom(0x90));
    EXPECT_EQ(reader->header->pairingValue, 0xBEEF);
    // After construction the source stands right after the header, so reading to the end gives the
    // 5000-byte image alone.
    EXPECT_EQ(readToEnd(*reader->source, 4096), image);

    // Reading the header again must leave the source at the image start again; this pass reads one
    // byte per call.
    reader->readMetadataHeader();
    EXPECT_EQ(readToEnd(*reader->source, 1), image);
}

TEST_F(BlockReaderTest, HeaderSkippingSourceOverTheReaderGivesTheImage) {
    ControlPodHeaderBuilder header;
    header.pairingValue = 77;
    // Three full 4096-byte reads plus 11 bytes, so the last read of each pass is short.
    const Bytes image = patternBytes(4096 * 3 + 11);
    const auto file = loadedBlock(
        ZpkPackageWriter::encipheredBlock(controlPod, kelo::test::plainBlockData(header.bytes(), image)));
    const auto reader = readerOf<ControlPodReader>(file->block(0), controlPod);

    // Skips ControlPodMetadataHeader::size bytes of the reader's source, so the skip must take
    // effect again on each reset.
    SkipHeaderDataSource imageSource(ControlPodMetadataHeader::size, reader->source);
    // The second pass follows a close, showing that reset after close restarts from the start of
    // the image.
    for (int pass = 0; pass < 2; ++pass) {
        imageSource.reset();
        Bytes copied;
        std::uint8_t buffer[4096];
        while (!imageSource.atEnd()) {
            const std::uint32_t count = imageSource.read(buffer, sizeof buffer);
            copied.insert(copied.end(), buffer, buffer + count);
        }
        imageSource.close();
        EXPECT_EQ(copied, image) << "pass " << pass;
    }
}

// A null block is refused by that message before the generator or key comes into play.
TEST_F(BlockReaderTest, EmptyBlockIsRefusedBeforeAnythingIsRead) {
    EXPECT_EQ(runtimeErrorOf([&] { readerOf<ControlPodReader>(nullptr, controlPod); }),
              "Invalid block provided to the block reader.");
}

// The block's crypto header is valid; the logged line from the deciphering source shows the
// failure came at the generator step, after the header was read.
TEST_F(BlockReaderTest, EmptyGeneratorIsRefusedAfterTheCryptoHeader) {
    const auto file = loadedBlock(ZpkPackageWriter::encipheredBlock(cpuNet, TalvikCpuNetHeaderBuilder().bytes()));
    kelo::test::LogCapture capture;
    EXPECT_EQ(runtimeErrorOf([&] { CpuNetReader(file->block(0), nullptr, keyOf(cpuNet)); }),
              "No ResponseGenerator present.");
    EXPECT_TRUE(capture.contains("E|vesk/zpkv3/decrypt_data_source:59|No response generator present."));
}

TEST_F(BlockReaderTest, KeyMaterialOfAnotherSetDoesNotReadTheBlock) {
    const auto file = loadedBlock(ZpkPackageWriter::encipheredBlock(cpuNet, TalvikCpuNetHeaderBuilder().bytes()));
    kelo::test::LogCapture capture;
    // A key from the SECOND set for the same kind must make construction throw; the message does
    // not matter.
    EXPECT_NE(runtimeErrorOf([&] {
                  CpuNetReader(file->block(0), generatorOf(cpuNet), *vesk::blockKey(BlockKeySet::SECOND, cpuNet));
              }),
              "no error");
}

// Blocks of all four kinds made by the writer, deciphered through the whole
// chain the program uses: package file, raw block source, deciphering source.
TEST_F(BlockReaderTest, WriterPackageDeciphersToThePlainBytes) {
    // Lengths: one large block, 100021 bytes, that ends 21 bytes into a unit; one empty block; one
    // of exactly one 4096-byte read; one of 84 bytes that ends 20 bytes into a unit. The plain
    // data is not parsed as a header here.
    const std::string kinds[] = {controlPod, std::string(blockkind::ostrel2ControlPodModel2), cpuApp, cpuNet};
    const std::size_t lengths[] = {21 + 100000, 0, 4096, 53 + 31};
    ZpkTestPackage package;
    std::vector<Bytes> plains;
    for (std::size_t index = 0; index < 4; ++index) {
        plains.push_back(patternBytes(lengths[index], unsigned(index)));
        package.blocks.push_back(ZpkPackageWriter::encipheredBlock(kinds[index], plains.back()));
    }
    const auto file = loaded(package);
    ASSERT_EQ(file->blockCount(), 4u);
    for (std::uint32_t index = 0; index < 4; ++index) {
        // Builds the chain by hand: raw block bytes go into the deciphering source with the kind's
        // key. The generator is set before the first reset, since reset needs it.
        auto source = std::make_shared<DecryptDataSource>(std::make_shared<RawBlockDataSource>(file->block(index)),
                                                          keyOf(kinds[index]));
        source->setResponseGenerator(generatorOf(kinds[index]));
        // Read sizes of one byte, one page and 16 MiB, which is larger than any block; the reset
        // before each pass restarts deciphering.
        for (const std::uint32_t chunk : {1u, 4096u, 1u << 24}) {
            source->reset();
            EXPECT_EQ(readToEnd(*source, chunk), plains[index]) << kinds[index] << " in calls of " << chunk;
            EXPECT_TRUE(source->atEnd());
        }
    }
}

}  // namespace
}  // namespace vesk::zpkv3
