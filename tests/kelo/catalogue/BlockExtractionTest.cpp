#include "kelo/catalogue/BlockExtraction.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "fixtures/ChildProcess.h"
#include "fixtures/LogCapture.h"
#include "tests/kelo/catalogue/ExtractionPackages.h"

namespace kelo {
namespace {

using test::Bytes;
using test::ZpkBlockCipher;
using test::ZpkPackageWriter;
using test::ZpkTestBlock;
using test::cpuApp;
using test::cpuNet;
using test::controlPodModel1;

using ExtractFunction = std::function<bool(const HcuExtractionSettings&, const QString&, int, const QString&)>;

ExtractFunction extractorOf(const std::string& kind) {
    if (kind == cpuApp) return extractTalvikCpuAppBlockToFile;
    if (kind == cpuNet) return extractTalvikCpuNetBlockToFile;
    return extractHcuBlockToFile;
}

// Plain units for a block whose last unit is malformed: the metadata header
// and an image, padded as usual, then changed by `spoil`. The units are
// enciphered as they stand, so the package's data CRC is valid and the block
// loads and opens; the fault shows only when its end is read.
ZpkTestBlock malformedBlock(const std::string& kind, const std::function<void(Bytes&)>& spoil) {
    Bytes units = ZpkBlockCipher::padded(test::plainBlockData(test::headerOf(kind), test::imageOf(300, 9)));
    spoil(units);
    ZpkTestBlock block = ZpkPackageWriter::encipheredUnitsBlock(kind, units);
    return block;
}

class BlockExtractionTest : public ::testing::Test {
protected:
    QString writePackage(const std::vector<ZpkTestBlock>& blocks) { return folder_.write(blocks); }
    QString outputPath() const { return folder_.filePath(QStringLiteral("image.out")); }

    test::TestKeys keys_;
    test::PackageFolder folder_;
};

TEST_F(BlockExtractionTest, ImageArrivesWholeAndInOrderBehindEachHeaderKind) {
    for (const std::string& kind : {controlPodModel1, cpuApp, cpuNet}) {
        const Bytes image = test::imageOf(10000, 3);
        // the image block sits between two others, so the index is used
        const QString package = writePackage({test::imageBlock(cpuNet, test::imageOf(50, 1)),
                                              test::imageBlock(kind, image),
                                              test::imageBlock(cpuApp, test::imageOf(70, 2))});
        test::LogCapture capture;
        EXPECT_TRUE(extractorOf(kind)(test::settingsOf(kind), package, 1, outputPath())) << kind;
        EXPECT_EQ(test::contentsOf(outputPath()), test::bytesOf(image)) << kind;
        EXPECT_TRUE(capture.texts().isEmpty()) << kind << " " << qPrintable(capture.texts().join('\n'));
    }
}

TEST_F(BlockExtractionTest, ImageLengthsAroundThePieceSizeAndTheUnitSize) {
    for (const std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(4096 - 21), std::size_t(4096),
                                     std::size_t(8192 + 5), std::size_t(32 * 100 - 21)}) {
        const Bytes image = test::imageOf(length, 11);
        const QString package = writePackage({test::imageBlock(controlPodModel1, image)});
        EXPECT_TRUE(extractHcuBlockToFile(test::settingsOf(controlPodModel1), package, 0, outputPath())) << length;
        EXPECT_EQ(test::contentsOf(outputPath()), test::bytesOf(image)) << length;
    }
}

TEST_F(BlockExtractionTest, ExistingOutputIsReplacedNotAppendedTo) {
    const Bytes image = test::imageOf(100, 4);
    const QString package = writePackage({test::imageBlock(cpuApp, image)});
    QFile stale(outputPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray(5000, 'x'));
    stale.close();

    EXPECT_TRUE(extractTalvikCpuAppBlockToFile(test::settingsOf(cpuApp), package, 0, outputPath()));
    EXPECT_EQ(test::contentsOf(outputPath()), test::bytesOf(image));
}

// Every check that runs before the output is opened: the output keeps what it
// held, and the first failing check names the reason.
TEST_F(BlockExtractionTest, FailedChecksLogTheirReasonAndLeaveTheOutputAlone) {
    const QString goodPackage = writePackage({test::imageBlock(cpuApp, test::imageOf(200, 1)),
                                              test::imageBlock(cpuNet, test::imageOf(200, 2))});
    ZpkTestBlock unknownKind = test::imageBlock(cpuApp, test::imageOf(200, 3));
    unknownKind.blockId = "XTSTBLK1";
    const QString unknownKindPackage = writePackage({unknownKind});
    test::TalvikCpuAppHeaderBuilder staleHeader;
    staleHeader.crc = 0x12345678u;
    const QString staleHeaderPackage = writePackage(
        {ZpkPackageWriter::encipheredBlock(cpuApp, test::plainBlockData(staleHeader.bytes(), test::imageOf(200, 4)))});
    const QString missingPackage = folder_.filePath(QStringLiteral("missing.zpk"));
    const QString notAPackage = folder_.filePath(QStringLiteral("not-a-package.zpk"));
    ZpkPackageWriter::writeFile(Bytes(300, 0x5A), notAPackage);
    // the block is enciphered with other keys: it deciphers to noise, whose
    // first bytes are no valid header
    const QString wrongKeyPackage = writePackage({test::imageBlock(cpuApp, test::imageOf(200, 5), cpuNet)});

    const auto quoted = [](const QString& text) { return QStringLiteral("\"%1\"").arg(text); };
    struct Case {
        const char* name;
        QString package;
        std::string settingsKind;
        int index;
        QtMsgType type;
        QString text;
    } cases[] = {
        {"index equal to the block count", goodPackage, cpuApp, 2, QtWarningMsg,
         QStringLiteral("ZPK %1 does not have block 2").arg(quoted(goodPackage))},
        {"negative index", goodPackage, cpuApp, -1, QtWarningMsg,
         QStringLiteral("ZPK %1 does not have block -1").arg(quoted(goodPackage))},
        {"block of another kind", goodPackage, cpuApp, 1, QtDebugMsg,
         QStringLiteral("Retrieved block blockId does not match expected blockId! Expected:  \"OSL2CRA1\"  got:  "
                        "\"OSL2CRN1\"")},
        {"kind without a generator", unknownKindPackage, "XTSTBLK1", 0, QtCriticalMsg,
         QStringLiteral("Misconfiguration: No AuthResponseGenerator for blocks of type \"XTSTBLK1\"")},
        {"missing package", missingPackage, cpuApp, 0, QtWarningMsg,
         QStringLiteral("Failed to load ZPK @ %1 - File does not exist").arg(quoted(missingPackage))},
        {"file that is no package", notAPackage, cpuApp, 0, QtWarningMsg,
         QStringLiteral("Failed to load ZPK @ %1 - Main Header Magic Number Invalid").arg(quoted(notAPackage))},
        {"metadata header with a stale CRC", staleHeaderPackage, cpuApp, 0, QtWarningMsg,
         QStringLiteral("Failed to read block: Header checksum mis-matched.")},
        {"block enciphered with other keys", wrongKeyPackage, cpuApp, 0, QtWarningMsg,
         QStringLiteral("Failed to read block: Mis-matched block header version.")},
    };
    for (const Case& c : cases) {
        QFile before(outputPath());
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("untouched");
        before.close();

        HcuExtractionSettings settings = test::settingsOf(c.settingsKind);
        test::LogCapture capture;
        EXPECT_FALSE(extractTalvikCpuAppBlockToFile(settings, c.package, c.index, outputPath())) << c.name;
        EXPECT_EQ(capture.texts(c.type), QStringList{c.text}) << c.name << ": "
                                                              << qPrintable(capture.texts().join('\n'));
        EXPECT_EQ(test::contentsOf(outputPath()), QByteArray("untouched")) << c.name;
    }
}

TEST_F(BlockExtractionTest, FailedCheckCreatesNoOutput) {
    const QString package = writePackage({test::imageBlock(cpuNet, test::imageOf(200, 2))});
    const test::LogCapture capture;
    EXPECT_FALSE(extractTalvikCpuAppBlockToFile(test::settingsOf(cpuApp), package, 0, outputPath()));
    EXPECT_FALSE(QFileInfo::exists(outputPath()));
}

TEST_F(BlockExtractionTest, OutputInAMissingFolderCannotBeOpened) {
    const QString package = writePackage({test::imageBlock(cpuNet, test::imageOf(200, 2))});
    const QString output = folder_.filePath(QStringLiteral("no-such-folder/image.out"));
    test::LogCapture capture;
    EXPECT_FALSE(extractTalvikCpuNetBlockToFile(test::settingsOf(cpuNet), package, 0, output));
    EXPECT_EQ(capture.texts(QtWarningMsg),
              QStringList{QStringLiteral("Could not open \"%1\" - \"No such file or directory\"").arg(output)});
}

// A malformed last unit passes the package's CRC checks and the header read;
// it fails only while the image is copied. That is a failed extraction with
// an empty output, not an exception for the caller.
TEST_F(BlockExtractionTest, MalformedLastUnitFailsTheCopyAndLeavesNoPartialImage) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
        QString error;
    } cases[] = {
        {"padding count above 32", [](Bytes& units) { units.back() = 40; }, QStringLiteral("Invalid padding length.")},
        {"stored length not 128 + 32n", [](Bytes& units) { units.insert(units.end(), {1, 2, 3, 4, 5}); },
         QStringLiteral("Input source not a multiple of 32 bytes.")},
    };
    for (const Case& c : cases) {
        const QString package = writePackage({malformedBlock(cpuApp, c.spoil)});
        test::LogCapture capture;
        EXPECT_FALSE(extractTalvikCpuAppBlockToFile(test::settingsOf(cpuApp), package, 0, outputPath())) << c.name;
        EXPECT_TRUE(capture.texts(QtWarningMsg)
                        .contains(QStringLiteral("Failed to copy block 0 of \"%1\" - %2").arg(package, c.error)))
            << c.name << ": " << qPrintable(capture.texts().join('\n'));
        EXPECT_EQ(QFileInfo(outputPath()).size(), 0) << c.name;
    }
}

// A full disk: the child process may write only a few kilobytes, so the image
// cannot be written whole. The extraction must say so rather than leave a
// truncated image reported as good, and say why (the file-size limit stands
// for a full disk, so the system's reason is "File too large"), never
// "Unknown error".
TEST_F(BlockExtractionTest, ShortWriteOnAFullDiskIsAFailure) {
    const Bytes image = test::imageOf(40000, 6);
    const QString package = writePackage({test::imageBlock(controlPodModel1, image)});
    const QString output = outputPath();
    // The child is forked, so it writes into this test's folder and the
    // parent can look at what it left.
    ::testing::FLAGS_gtest_death_test_style = "fast";
    const auto extractWithLittleRoom = [&] {
        if (!test::limitFileSize(5000)) std::_Exit(1);
        const bool extracted = extractHcuBlockToFile(test::settingsOf(controlPodModel1), package, 0, output);
        std::_Exit(extracted ? 0 : 7);
    };
    EXPECT_EXIT(extractWithLittleRoom(), ::testing::ExitedWithCode(7), "Could not write .* - \"File too large\"");
    EXPECT_EQ(QFileInfo(output).size(), 0);
}

}  // namespace
}  // namespace kelo
