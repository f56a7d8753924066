/*
 * Tests HcuFirmwareFileParser by writing small packages with the fixture, parsing them, and
 * checking the catalogue files and log lines it produces. Each control pod block of the configured
 * kind gives one file per set bit of its hardware version mask. Blocks of other kinds are passed
 * over silently. A block whose header fails its checksum is dropped with a warning, and the rest
 * of the package is still read. Each test writes a package, calls parse, then inspects the results
 * cast to File and the captured log.
 */
#include "kelo/catalogue/HcuFirmwareFileParser.h"

#include <tuple>
#include <vector>

#include "ParserFixture.h"

namespace kelo::test {
namespace {

using vesk::zpkv3::CONTROL_POD_MODEL_1_BLOCK;
using Parser = HcuFirmwareFileParser<vesk::zpkv3::ControlPodMetadataHeader>;
using File = HcuFirmwareCatalogFile<vesk::zpkv3::ControlPodMetadataHeader>;

class HcuFirmwareFileParserTest : public ParserFixture {
protected:
    // Configured for MODEL_1 with the control pod model 1 kind and the key for that kind, so only
    // cpm1() blocks are picked up.
    Parser parser{MODEL_1, CONTROL_POD_MODEL_1_BLOCK, keyOf(CONTROL_POD_MODEL_1_BLOCK)};

    // (block index, hardware version) of each file, in list order.
    static std::vector<std::pair<int, int>> listing(const std::vector<std::unique_ptr<IFirmwareCatalogFile>>& files) {
        std::vector<std::pair<int, int>> result;
        for (const auto& file : files) {
            // A result that is not an HCU file records a test failure and is left out of the
            // listing rather than dereferenced.
            const auto* hcu = dynamic_cast<const File*>(file.get());
            EXPECT_NE(hcu, nullptr);
            if (hcu != nullptr) result.emplace_back(hcu->blockIndex(), hcu->hardwareVersion());
        }
        return result;
    }
};

TEST_F(HcuFirmwareFileParserTest, OneFilePerSetMaskBit) {
    // Mask 0x9 is binary 1001, so bits 0 and 3 give hardware versions 0 and 3 in ascending order.
    // 0x80000000 sets only the top bit, 31. Mask 0 gives no files and no "Adding block" lines.
    struct Case {
        const char* name;
        std::uint32_t mask;
        std::vector<int> hardwareVersions;
    } cases[] = {
        {"bits 0 and 3", 0x9, {0, 3}},
        {"bit 31", 0x80000000u, {31}},
        {"no bit", 0, {}},
    };
    for (const auto& c : cases) {
        const QString path = write({controlPodBlock(cpm1(), pod(c.mask, 0x1234))});
        // Cleared after writing so that only messages from parse are compared.
        log.clear();

        const auto files = parser.parse(path);

        ASSERT_EQ(files.size(), c.hardwareVersions.size()) << c.name;
        QStringList expectedLog;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto& file = dynamic_cast<const File&>(*files[i]);
            // The package holds a single block, so every file names index 0.
            EXPECT_EQ(file.blockIndex(), 0) << c.name;
            EXPECT_EQ(file.hardwareVersion(), c.hardwareVersions[i]) << c.name;
            EXPECT_EQ(file.detectorType(), MODEL_1) << c.name;
            EXPECT_EQ(file.version(), Version(1, 79, 2)) << c.name;
            // Component key 8 carries the pod version 1.79.2 set by pod().
            EXPECT_EQ(file.componentVersions(), (ComponentVersionMap{{8, Version(1, 79, 2)}})) << c.name;
            EXPECT_EQ(file.filePath(), path) << c.name;
            EXPECT_EQ(file.metadataHeader().hardwareVersionMask, c.mask) << c.name;
            EXPECT_EQ(file.metadataHeader().clientMetadata.pairingValue, 0x1234) << c.name;
            expectedLog << QStringLiteral("Adding block 0 from \"%1\" which supports HW version %2")
                               .arg(path)
                               .arg(c.hardwareVersions[i]);
        }
        // Only the "Adding block" debug lines are kept, one per file and in the same order as the
        // files.
        EXPECT_EQ(log.texts(QtDebugMsg).filter(QStringLiteral("Adding block")), expectedLog) << c.name;
    }
}

TEST_F(HcuFirmwareFileParserTest, BlocksOfOtherKindsAreSkippedAndOrderIsBlockThenHardware) {
    ControlPodHeaderBuilder first;
    // Mask 0x6 is binary 110.
    first.hardwareVersionMask = 0x6;  // 1 and 2
    ControlPodHeaderBuilder second;
    second.hardwareVersionMask = 0x1;
    const QString path = write({
        controlPodBlock(cpm2(), first),
        controlPodBlock(cpm1(), first),
        cpuAppBlock({}),
        cpuNetBlock({}),
        controlPodBlock(cpm1(), second),
    });
    // Block 0 is cpm2 and is skipped. Block 1 (cpm1, mask 0x6) gives (1,1) and (1,2). Blocks 2 and
    // 3 are other kinds. Block 4 (mask 0x1) gives (4,0). Indices count every block in the package,
    // not only the matching ones.
    EXPECT_EQ(listing(parser.parse(path)), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {4, 0}}));
}

TEST_F(HcuFirmwareFileParserTest, DamagedHeaderCostsOnlyItsOwnBlock) {
    ControlPodHeaderBuilder badCrc;
    // A CRC that does not match the header makes the block reader refuse this block.
    badCrc.crc = 0xDEADBEEF;
    ControlPodHeaderBuilder good;
    good.hardwareVersionMask = 0x4;
    const QString path = write({controlPodBlock(cpm1(), badCrc), controlPodBlock(cpm1(), good)});

    // Only the second block survives, and its mask 0x4 gives hardware version 2.
    EXPECT_EQ(listing(parser.parse(path)), (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(log.texts(QtWarningMsg), QStringList{"Failed to create blockReader: Header checksum mis-matched."});
}

TEST_F(HcuFirmwareFileParserTest, PackageWithoutItsKindGivesNothingAndSaysNothing) {
    const QString path = write({cpuAppBlock({}), controlPodBlock(cpm2(), {})});
    // A package with no block of the configured kind must log nothing, not even a warning.
    log.clear();
    EXPECT_TRUE(parser.parse(path).empty());
    EXPECT_EQ(log.texts(), QStringList());
}

TEST_F(HcuFirmwareFileParserTest, MissingFileIsReportedAndGivesNothing) {
    EXPECT_TRUE(parser.parse(missingPath()).empty());
    EXPECT_EQ(log.texts(), QStringList{"Failed to load ZPK for parsing: File does not exist"});
}

TEST_F(HcuFirmwareFileParserTest, KindWithoutGeneratorIsAMisconfigurationAndTheFileIsNotOpened) {
    // UNKNOWN_KIND has no auth-response generator. Parsing a missing path proves the parser gives
    // up before loading, because no load failure is logged.
    const Parser misconfigured(MODEL_1, UNKNOWN_KIND, keyOf(CONTROL_POD_MODEL_1_BLOCK));
    // A missing file would log its load failure if it were opened.
    EXPECT_TRUE(misconfigured.parse(missingPath()).empty());
    EXPECT_EQ(log.texts(), QStringList{"Misconfiguration to handle firmware"});
    EXPECT_EQ(log.messages().front().type, QtCriticalMsg);
}

}  // namespace
}  // namespace kelo::test
