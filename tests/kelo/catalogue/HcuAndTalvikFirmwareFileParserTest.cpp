/*
 * Tests the parser that reads a package written by the fixture and combines each control-pod block
 * of one model with the Talvik CPUAPP and CPUNET blocks sharing its pairing value. It yields one
 * combined catalogue file per pair of control-pod and Talvik hardware versions. Block indices
 * count every block in the file in writing order. Further tests cover a second model, a file that
 * is not a package, and many kinds of block damage, each of which must give no files.
 */
#include "kelo/catalogue/HcuAndTalvikFirmwareFileParser.h"

#include <QFile>

#include <functional>

#include "ParserFixture.h"
#include "kelo/catalogue/HcuAndTalvikFirmwareCatalogFile.h"

namespace kelo::test {
namespace {

using vesk::zpkv3::CONTROL_POD_MODEL_1_BLOCK;
using vesk::zpkv3::CONTROL_POD_MODEL_2_BLOCK;
using vesk::zpkv3::TALVIK_CPUAPP_BLOCK;
using vesk::zpkv3::TALVIK_CPUNET_BLOCK;
using Parser = HcuAndTalvikFirmwareFileParser<vesk::zpkv3::ControlPodMetadataHeader>;

class HcuAndTalvikFirmwareFileParserTest : public ParserFixture {
protected:
    // Each parser reads one control-pod block kind plus the two Talvik kinds, using the fixture's
    // key for each kind.
    static Parser parserFor(int detectorType, vesk::zpkv3::BlockId controlPodKind) {
        return Parser(detectorType, controlPodKind, TALVIK_CPUAPP_BLOCK, TALVIK_CPUNET_BLOCK, keyOf(controlPodKind),
                      keyOf(TALVIK_CPUAPP_BLOCK), keyOf(TALVIK_CPUNET_BLOCK));
    }

    // (control-pod block, control-pod hardware, CPUAPP block, Talvik hardware) of each file.
    static std::vector<std::tuple<int, int, int, int>> listing(
        const std::vector<std::unique_ptr<IFirmwareCatalogFile>>& files) {
        // One tuple per file, in the order the parser returns them, so expectations fix that
        // order.
        std::vector<std::tuple<int, int, int, int>> result;
        for (const auto& file : files) {
            const auto& combined = dynamic_cast<const HcuAndTalvikFirmwareCatalogFile&>(*file);
            result.emplace_back(combined.hcuBlockIndex(), combined.controlPodHardwareVersion(),
                                combined.cpuAppBlockIndex(), combined.talvikHardwareVersion());
        }
        return result;
    }

    Parser parser = parserFor(MODEL_1, CONTROL_POD_MODEL_1_BLOCK);
};

TEST_F(HcuAndTalvikFirmwareFileParserTest, EveryControlPodFileMeetsEveryTalvikFileOfItsPairingValue) {
    // In these tests the set bits of the first pod and app argument give the hardware versions.
    // 0x3 gives pod hardware 0 and 1 and 0x6 gives Talvik hardware 1 and 2, hence 2 × 2 = 4 files.
    // All four take block 0 for the pod and block 1 for CPUAPP.
    const QString path =
        write({controlPodBlock(cpm1(), pod(0x3, 0x55)), cpuAppBlock(app(0x6, 0x10, 0x55)), cpuNetBlock(net(0x10))});
    const auto files = parser.parse(path);
    EXPECT_EQ(listing(files),
              (std::vector<std::tuple<int, int, int, int>>{{0, 0, 1, 1}, {0, 0, 1, 2}, {0, 1, 1, 1}, {0, 1, 1, 2}}));

    const auto& first = dynamic_cast<const HcuAndTalvikFirmwareCatalogFile&>(*files.at(0));
    EXPECT_EQ(first.detectorType(), MODEL_1);
    // The control-pod and Talvik versions come from the block headers and reappear in
    // componentVersions under the keys shown.
    EXPECT_EQ(first.controlPodVersion(), Version(1, 79, 2));
    EXPECT_EQ(first.cpuNetBlockIndex(), 2);
    EXPECT_EQ(first.talvikDetectorType(), MODEL_1);
    EXPECT_EQ(first.talvikVersion(), Version(3, 1, 0));
    EXPECT_EQ(first.pairingValue(), 0x55u);
    EXPECT_EQ(first.filePath(), path);
    EXPECT_EQ(first.componentVersions(), (ComponentVersionMap{{8, Version(1, 79, 2)}, {10, Version(3, 1, 0)}}));
}

TEST_F(HcuAndTalvikFirmwareFileParserTest, UnequalPairingValuesGiveNothing) {
    // Pairing 0x55 against 0x56: without an equal value no control-pod block gets a Talvik pair,
    // so nothing is returned.
    const QString path =
        write({controlPodBlock(cpm1(), pod(0x3, 0x55)), cpuAppBlock(app(0x6, 0x10, 0x56)), cpuNetBlock(net(0x10))});
    EXPECT_TRUE(parser.parse(path).empty());
}

TEST_F(HcuAndTalvikFirmwareFileParserTest, EachControlPodBlockTakesOnlyItsOwnTalvikPair) {
    // The CPUAPP blocks are written in the reverse order of the pod blocks. Pod block 0 (0x0A)
    // still takes block 3 and pod block 1 (0x0B) takes block 2, so pairing is by value, not by
    // position.
    const QString path = write({
        controlPodBlock(cpm1(), pod(0x1, 0x0A)),
        controlPodBlock(cpm1(), pod(0x1, 0x0B)),
        cpuAppBlock(app(0x1, 0x20, 0x0B)),
        cpuAppBlock(app(0x1, 0x10, 0x0A)),
        cpuNetBlock(net(0x10)),
        cpuNetBlock(net(0x20)),
    });
    EXPECT_EQ(listing(parser.parse(path)), (std::vector<std::tuple<int, int, int, int>>{{0, 0, 3, 0}, {1, 0, 2, 0}}));
}

TEST_F(HcuAndTalvikFirmwareFileParserTest, EachModelsParserTakesItsOwnControlPodBlocks) {
    // Both pod blocks share pairing 0x55 with the one CPUAPP block at index 2. Each parser keeps
    // only its own kind: MODEL_1 takes block 0 with hardware 0, MODEL_2 takes block 1 with
    // hardware 1.
    const QString path = write({
        controlPodBlock(cpm1(), pod(0x1, 0x55)),
        controlPodBlock(cpm2(), pod(0x2, 0x55)),
        cpuAppBlock(app(0x1, 0x10, 0x55)),
        cpuNetBlock(net(0x10)),
    });
    struct Case {
        int detectorType;
        vesk::zpkv3::BlockId kind;
        std::vector<std::tuple<int, int, int, int>> expected;
    } cases[] = {
        {MODEL_1, CONTROL_POD_MODEL_1_BLOCK, {{0, 0, 2, 0}}},
        {MODEL_2, CONTROL_POD_MODEL_2_BLOCK, {{1, 1, 2, 0}}},
    };
    for (const auto& c : cases) {
        const auto files = parserFor(c.detectorType, c.kind).parse(path);
        EXPECT_EQ(listing(files), c.expected) << c.detectorType;
        for (const auto& file : files) EXPECT_EQ(file->detectorType(), c.detectorType);
    }
}

TEST_F(HcuAndTalvikFirmwareFileParserTest, FileThatIsNotAPackageGivesNothing) {
    const QString path = directory.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 600 bytes of text that no package reader can open.
    file.write(QByteArray(600, 'x'));
    file.close();

    EXPECT_TRUE(parser.parse(path).empty());
    // one load serves the control-pod listing and both Talvik listings
    EXPECT_EQ(log.texts(QtDebugMsg).filter(QStringLiteral("Failed to load ZPK for parsing:")).size(), 1);
}

// Every way the test writer can damage a block up to its metadata header,
// applied to all three blocks of an otherwise matching set. None may give a
// catalogue file, and none may throw out of the parser. (Damage behind the
// header is found at extraction; see CatalogueRoundTripTest.)
TEST_F(HcuAndTalvikFirmwareFileParserTest, DamagedBlocksGiveNothing) {
    using vesk::BlockKeySet;
    // withPlain damages the plain data before it is enciphered, while withBlock enciphers first
    // and then damages the container fields.
    const auto withPlain = [](std::function<Bytes(Bytes)> change) {
        return [change](const std::string& kind, const Bytes& plain, std::size_t) {
            return ZpkPackageWriter::encipheredBlock(kind, change(plain));
        };
    };
    const auto withBlock = [](std::function<void(ZpkTestBlock&)> change) {
        return [change](const std::string& kind, const Bytes& plain, std::size_t) {
            ZpkTestBlock block = ZpkPackageWriter::encipheredBlock(kind, plain);
            change(block);
            return block;
        };
    };
    struct Case {
        const char* name;
        std::function<ZpkTestBlock(const std::string& kind, const Bytes& plain, std::size_t headerSize)> make;
    } cases[] = {
        {"block magic", withBlock([](ZpkTestBlock& block) { block.magic = "ZPKX"; })},
        {"stale header CRC", withBlock([](ZpkTestBlock& block) { block.headerCrc = 1; })},
        {"stale data CRC", withBlock([](ZpkTestBlock& block) { block.dataCrc = 1; })},
        {"data length too long", withBlock([](ZpkTestBlock& block) { block.dataLength = block.data.size() + 1; })},
        {"no data", withBlock([](ZpkTestBlock& block) { block.data.clear(); })},
        {"crypto header cut short", withBlock([](ZpkTestBlock& block) { block.data.resize(100); })},
        {"not enciphered",
         [](const std::string& kind, const Bytes& plain, std::size_t) {
             ZpkTestBlock block;
             block.blockId = kind;
             block.data = plain;
             return block;
         }},
        {"other key set",
         [](const std::string& kind, const Bytes& plain, std::size_t) {
             return ZpkPackageWriter::encipheredBlock(kind, plain, BlockKeySet::SECOND);
         }},
        {"header version", withPlain([](Bytes plain) {
             // Flips bit 0x40 of byte 3 of the plain header, which the case name gives as the
             // header version.
             plain[3] ^= 0x40;
             return plain;
         })},
        {"header CRC",
         [](const std::string& kind, Bytes plain, std::size_t headerSize) {
             // Flips the lowest bit of the header's last byte, which the case name gives as the
             // header CRC.
             plain[headerSize - 1] ^= 0x01;
             return ZpkPackageWriter::encipheredBlock(kind, plain);
         }},
        {"header cut short",
         [](const std::string& kind, Bytes plain, std::size_t headerSize) {
             plain.resize(headerSize - 1);
             return ZpkPackageWriter::encipheredBlock(kind, plain);
         }},
    };

    // Each block's plain data is its header followed by a 64-byte image body.
    const auto plainOf = [](const Bytes& header) { return plainBlockData(header, imageBody(64, 9)); };
    const std::string cpuApp(vesk::zpkv3::blockkind::ostrel2TalvikCpuApp);
    const std::string cpuNet(vesk::zpkv3::blockkind::ostrel2TalvikCpuNet);
    // Undamaged, pod 0x3 and app 0x3 give 2 pod × 2 Talvik hardware versions, the 4 files expected
    // at the end.
    const Bytes podHeader = pod(0x3, 0x55).bytes();
    const Bytes appHeader = app(0x3, 0x10, 0x55).bytes();
    const Bytes netHeader = net(0x10).bytes();

    // Collects all three blocks of every row for the second pass.
    std::vector<ZpkTestBlock> everyDamage;
    for (const auto& c : cases) {
        const std::vector<ZpkTestBlock> blocks = {
            c.make(cpm1(), plainOf(podHeader), podHeader.size()),
            c.make(cpuApp, plainOf(appHeader), appHeader.size()),
            c.make(cpuNet, plainOf(netHeader), netHeader.size()),
        };
        everyDamage.insert(everyDamage.end(), blocks.begin(), blocks.end());
        EXPECT_TRUE(parser.parse(write(blocks)).empty()) << c.name;
    }
    // The same damage in a package whose container is sound: only the image
    // contents are wrong, so every block is opened and refused on its own.
    std::vector<ZpkTestBlock> contentDamage;
    for (auto& block : everyDamage) {
        // This skips the 12 blocks whose magic or container fields a row set. The 7 content rows ×
        // 3 blocks leave 21, above the 20 that is asserted.
        if (block.magic != "ZPKB" || block.headerCrc || block.dataCrc || block.dataLength) continue;
        contentDamage.push_back(block);
    }
    ASSERT_GT(contentDamage.size(), 20u);
    EXPECT_TRUE(parser.parse(write(contentDamage)).empty());

    // The undamaged set does combine, so the rows above fail for their damage.
    EXPECT_EQ(parser
                  .parse(write({ZpkPackageWriter::encipheredBlock(cpm1(), plainOf(podHeader)),
                                ZpkPackageWriter::encipheredBlock(cpuApp, plainOf(appHeader)),
                                ZpkPackageWriter::encipheredBlock(cpuNet, plainOf(netHeader))}))
                  .size(),
              4u);
}

}  // namespace
}  // namespace kelo::test
