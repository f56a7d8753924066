/*
 * Tests TalvikFirmwareFileParser. The parser pairs each CPUAPP block with a CPUNET block of the
 * same image id and gives one catalogue file per set bit of the CPUAPP hardware version mask.
 * listing() reduces the results to (CPUAPP index, CPUNET index, hardware version) triples. The
 * cases cover pairing order, unsigned pairing values, a missing partner, a kind without a
 * generator, a damaged block, and a package that cannot be loaded.
 */
#include "kelo/catalogue/TalvikFirmwareFileParser.h"

#include "ParserFixture.h"
#include "kelo/catalogue/TalvikFirmwareCatalogFile.h"

namespace kelo::test {
namespace {

using vesk::zpkv3::TALVIK_CPUAPP_BLOCK;
using vesk::zpkv3::TALVIK_CPUNET_BLOCK;

class TalvikFirmwareFileParserTest : public ParserFixture {
protected:
    // Configured for MODEL_1 with both Talvik kinds and the key for each of them.
    TalvikFirmwareFileParser parser{MODEL_1, TALVIK_CPUAPP_BLOCK, TALVIK_CPUNET_BLOCK, keyOf(TALVIK_CPUAPP_BLOCK),
                                    keyOf(TALVIK_CPUNET_BLOCK)};

    // (CPUAPP index, CPUNET index, hardware version) of each file.
    static std::vector<std::tuple<int, int, int>> listing(
        const std::vector<std::unique_ptr<IFirmwareCatalogFile>>& files) {
        std::vector<std::tuple<int, int, int>> result;
        for (const auto& file : files) {
            const auto& talvik = dynamic_cast<const TalvikFirmwareCatalogFile&>(*file);
            result.emplace_back(talvik.cpuAppBlockIndex(), talvik.cpuNetBlockIndex(), talvik.hardwareVersion());
        }
        return result;
    }
};

TEST_F(TalvikFirmwareFileParserTest, EveryHardwareVersionOfAnImageNamesTheSameCpuNetBlock) {
    // The CPUNET block sits at index 0 and the CPUAPP block at index 1. The CPUAPP mask 0x6 gives
    // hardware versions 1 and 2, and both files point at CPUNET index 0.
    const QString path = write({cpuNetBlock(net(0x10)), cpuAppBlock(app(0x6, 0x10, 7))});
    const auto files = parser.parse(path);
    EXPECT_EQ(listing(files), (std::vector<std::tuple<int, int, int>>{{1, 0, 1}, {1, 0, 2}}));
    const auto& first = dynamic_cast<const TalvikFirmwareCatalogFile&>(*files.at(0));
    EXPECT_EQ(first.version(), Version(3, 1, 0));
    // Key 10 holds the CPUAPP version 3.1.0 taken from app().
    EXPECT_EQ(first.componentVersions(), (ComponentVersionMap{{10, Version(3, 1, 0)}}));
    EXPECT_EQ(first.detectorType(), MODEL_1);
    EXPECT_EQ(first.pairingValue(), 7u);
    EXPECT_EQ(first.filePath(), path);
}

TEST_F(TalvikFirmwareFileParserTest, FirstCpuNetBlockOfTheImageIdWins) {
    const QString path = write({
        cpuAppBlock(app(0x1, 0x10, 7)),
        controlPodBlock(cpm1(), {}),
        cpuNetBlock(net(0x10)),
        cpuNetBlock(net(0x20)),
        controlPodBlock(cpm2(), {}),
        cpuNetBlock(net(0x10)),
    });
    // CPUAPP block 0 has seed 0x10. CPUNET blocks with that seed sit at indices 2 and 5, and index
    // 3 has a different seed. The first match, index 2, is used, and the control pod blocks are
    // ignored.
    EXPECT_EQ(listing(parser.parse(path)), (std::vector<std::tuple<int, int, int>>{{0, 2, 0}}));
}

TEST_F(TalvikFirmwareFileParserTest, PairingValueIsTheUnsignedHeaderValue) {
    // 0xFFFF must come back as 65535 rather than as a negative number.
    const QString path = write({cpuAppBlock(app(0x1, 0x10, 0xFFFF)), cpuNetBlock(net(0x10))});
    const auto files = parser.parse(path);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(dynamic_cast<const TalvikFirmwareCatalogFile&>(*files[0]).pairingValue(), 65535u);
}

TEST_F(TalvikFirmwareFileParserTest, ImageWithoutItsCpuNetBlockGivesNothing) {
    struct Case {
        const char* name;
        std::vector<ZpkTestBlock> blocks;
    } cases[] = {
        {"other image id", {cpuAppBlock(app(0x1, 0x10, 7)), cpuNetBlock(net(0x20))}},
        {"no CPUNET block", {cpuAppBlock(app(0x1, 0x10, 7))}},
    };
    for (auto& c : cases) {
        // The blocks are moved out of each case, which is why the loop takes a non-const
        // reference.
        const QString path = write(std::move(c.blocks));
        log.clear();
        // Without a matching CPUNET block no file is produced.
        EXPECT_TRUE(parser.parse(path).empty()) << c.name;
        // The CPUAPP image itself was still found.
        EXPECT_EQ(log.count(QStringLiteral("Adding block 0 from \"%1\" which supports HW version 0").arg(path)), 1)
            << c.name;
    }
}

TEST_F(TalvikFirmwareFileParserTest, AKindWithoutGeneratorIsLoggedAndGivesNoPairs) {
    const QString path = write({cpuAppBlock(app(0x1, 0x10, 7)), cpuNetBlock(net(0x10))});
    struct Case {
        const char* name;
        vesk::zpkv3::BlockId cpuAppTag;
        vesk::zpkv3::BlockId cpuNetTag;
        const char* critical;
        int addingLines;
    } cases[] = {
        {"CPUAPP", UNKNOWN_KIND, TALVIK_CPUNET_BLOCK, "Misconfiguration to handle Talvik CPUAPP firmware", 0},
        {"CPUNET", TALVIK_CPUAPP_BLOCK, UNKNOWN_KIND, "Cannot find auth response generator for CPUNET Block.", 1},
    };
    // With an unknown CPUAPP kind the parser stops before adding any block. With an unknown CPUNET
    // kind the CPUAPP block is still added once before the missing generator is reported. Either
    // way there is exactly one critical line and the result is empty.
    for (const auto& c : cases) {
        log.clear();
        const TalvikFirmwareFileParser misconfigured(MODEL_1, c.cpuAppTag, c.cpuNetTag, keyOf(TALVIK_CPUAPP_BLOCK),
                                                     keyOf(TALVIK_CPUNET_BLOCK));
        EXPECT_TRUE(misconfigured.parse(path).empty()) << c.name;
        EXPECT_EQ(log.texts(QtCriticalMsg), QStringList{c.critical}) << c.name;
        EXPECT_EQ(log.texts(QtDebugMsg).filter(QStringLiteral("Adding block")).size(), c.addingLines) << c.name;
    }
}

TEST_F(TalvikFirmwareFileParserTest, DamagedBlockIsSkippedAndTheOthersStillPair) {
    TalvikCpuAppHeaderBuilder badCrc = app(0x1, 0x10, 7);
    // A zero CRC fails the header checksum for this block only.
    badCrc.crc = 0;
    const QString path = write({cpuAppBlock(badCrc), cpuAppBlock(app(0x2, 0x10, 7)), cpuNetBlock(net(0x10))});
    // Block 0 is dropped. Block 1 (mask 0x2) gives hardware version 1 and pairs with the CPUNET
    // block at index 2.
    EXPECT_EQ(listing(parser.parse(path)), (std::vector<std::tuple<int, int, int>>{{1, 2, 1}}));
    EXPECT_EQ(log.count(QStringLiteral("Failed to parse HCU metadata: Header checksum mis-matched.")), 1);
}

TEST_F(TalvikFirmwareFileParserTest, BothListingsShareOneLoadOfThePackage) {
    // A single load failure line, although both the CPUAPP and the CPUNET listings are needed,
    // shows that the package is opened once.
    EXPECT_TRUE(parser.parse(missingPath()).empty());
    EXPECT_EQ(log.texts(), QStringList({"Failed to load ZPK for parsing: File does not exist"}));
}

}  // namespace
}  // namespace kelo::test
