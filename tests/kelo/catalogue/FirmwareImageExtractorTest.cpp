/*
 * Tests the extractors that turn a catalogue file naming a ZPK package into a system update whose
 * images are written out as files. Each test writes a package with the test support's block writer
 * and keys, then calls extract with a catalogue file that gives block indices, versions and the
 * package path. It then reads the image files back, compares the versions the update reports and
 * checks through temporaryFolder_ that a refused extraction leaves no file behind. The combined
 * Ostrel2 extractor reads the control-pod block and then the CPUAPP and CPUNET pair; the
 * Talvik-only extractor reads only the pair.
 */
#include "kelo/catalogue/HcuAndTalvikFirmwareImageExtractor.h"
#include "kelo/catalogue/Ostrel2FirmwareImageExtractor.h"
#include "kelo/catalogue/TalvikFirmwareImageExtractor.h"

#include <QSharedPointer>
#include <QTemporaryDir>
#include <QVector>

#include <gtest/gtest.h>

#include <memory>

#include "fixtures/LogCapture.h"
#include "kelo/catalogue/HcuAndTalvikFirmwareCatalogFile.h"
#include "kelo/catalogue/HcuAndTalvikSystemUpdate.h"
#include "kelo/catalogue/HcuFirmwareCatalogFile.h"
#include "kelo/catalogue/TalvikFirmwareCatalogFile.h"
#include "kelo/catalogue/TalvikSystemUpdate.h"
#include "tests/kelo/catalogue/ExtractionPackages.h"
#include "vesk/zpkv3/BlockKinds.h"
#include "vesk/zpkv3/RevisionedProductMetadataHeader.h"

namespace kelo {
namespace {

using test::Bytes;
using test::ZpkPackageWriter;
using test::ZpkTestBlock;
using test::controlPodModel1;
using test::controlPodModel2;
using test::cpuApp;
using test::cpuNet;

// These catalogue-side versions differ from the 1.0.0 in the package headers, so a test can tell
// which source an update reports.
const Version controlPodVersion(1, 2, 3);
const Version talvikVersion(4, 5, 6);

// Builds an extractor for one control-pod block kind, with the test keys for that kind and for the
// two Talvik blocks.
Ostrel2FirmwareImageExtractor ostrel2Extractor(const std::string& controlPodKind) {
    return Ostrel2FirmwareImageExtractor(vesk::zpkv3::BlockId::fromText(std::string_view(controlPodKind)),
                                         test::testKeyOf(controlPodKind), test::testKeyOf(cpuApp),
                                         test::testKeyOf(cpuNet));
}

// Only the path and the three block indices vary between tests; the other arguments stay fixed.
HcuAndTalvikFirmwareCatalogFile combinedFile(const QString& path, int hcuIndex, int cpuAppIndex, int cpuNetIndex) {
    return HcuAndTalvikFirmwareCatalogFile(hcuIndex, 17, controlPodVersion, 0, cpuAppIndex, cpuNetIndex, 16,
                                           talvikVersion, 0x1234, 0, path);
}

// Packages go to packages_, and temporaryFolder_ is where the tests look for extracted image
// files.
class FirmwareImageExtractorTest : public ::testing::Test {
protected:
    QString writePackage(const std::vector<ZpkTestBlock>& blocks) { return packages_.write(blocks); }

    // control pod, CPUAPP, CPUNET at 0, 1, 2
    QString standardPackage(const std::string& controlPodKind = controlPodModel1) {
        return writePackage({test::imageBlock(controlPodKind, controlPodImage_), test::imageBlock(cpuApp, cpuAppImage_),
                             test::imageBlock(cpuNet, cpuNetImage_)});
    }

    // Three images built with different arguments, so an image read from the wrong block fails the
    // content comparisons.
    const Bytes controlPodImage_ = test::imageOf(10000, 1);
    const Bytes cpuAppImage_ = test::imageOf(7000, 2);
    const Bytes cpuNetImage_ = test::imageOf(5000, 3);

    test::TestKeys keys_;
    test::PackageFolder packages_;
    test::ScopedTemporaryFolder temporaryFolder_;
};

TEST_F(FirmwareImageExtractorTest, CombinedUpdateHoldsTheThreeImagesAndTheCatalogueVersions) {
    const QString package = standardPackage();
    // the headers in the package say 1.0.0; the update reports the catalogue file's versions
    const auto update = ostrel2Extractor(controlPodModel1).extract(combinedFile(package, 0, 1, 2));
    ASSERT_NE(update, nullptr);
    const auto* combined = dynamic_cast<const HcuAndTalvikSystemUpdate*>(update.get());
    ASSERT_NE(combined, nullptr);

    EXPECT_EQ(test::contentsOf(combined->controlPodImage().fileName()), test::bytesOf(controlPodImage_));
    EXPECT_EQ(test::contentsOf(combined->talvikUpdate().cpuAppImage().fileName()), test::bytesOf(cpuAppImage_));
    EXPECT_EQ(test::contentsOf(combined->talvikUpdate().cpuNetImage().fileName()), test::bytesOf(cpuNetImage_));
    EXPECT_EQ(update->componentVersions(),
              (ComponentVersionMap{{ComponentKey::ControlPod, controlPodVersion}, {ComponentKey::Talvik, talvikVersion}}));
    EXPECT_EQ(combined->talvikUpdate().version(), talvikVersion);
    // Exactly three files, one for each extracted image.
    EXPECT_EQ(temporaryFolder_.files().size(), 3);
}

TEST_F(FirmwareImageExtractorTest, BlocksAreFoundByTheirIndicesInAnyOrder) {
    const QString package = writePackage({test::imageBlock(cpuNet, cpuNetImage_), test::imageBlock(cpuApp, cpuAppImage_),
                                          test::imageBlock(controlPodModel1, controlPodImage_)});
    // The indices follow the block positions, not the kinds: the control pod is now last, at 2,
    // and CPUNET first, at 0.
    const auto update = ostrel2Extractor(controlPodModel1).extract(combinedFile(package, 2, 1, 0));
    const auto* combined = dynamic_cast<const HcuAndTalvikSystemUpdate*>(update.get());
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(test::contentsOf(combined->controlPodImage().fileName()), test::bytesOf(controlPodImage_));
    EXPECT_EQ(test::contentsOf(combined->talvikUpdate().cpuNetImage().fileName()), test::bytesOf(cpuNetImage_));
}

TEST_F(FirmwareImageExtractorTest, OtherCatalogueFileKindsAreRefusedBeforeAnythingIsCreated) {
    const QString package = standardPackage();
    const TalvikFirmwareCatalogFile talvikFile(1, 2, 16, talvikVersion, 0, 0, package);
    const HcuFirmwareCatalogFile<vesk::zpkv3::ControlPodMetadataHeader> controlPodFile(
        0, 17, controlPodVersion, 0, vesk::zpkv3::ControlPodMetadataHeader{}, package);
    for (const IFirmwareCatalogFile* file : {static_cast<const IFirmwareCatalogFile*>(&talvikFile),
                                             static_cast<const IFirmwareCatalogFile*>(&controlPodFile)}) {
        test::LogCapture capture;
        // Each of the two other kinds is refused at the cast, with exactly one log line and before
        // any image is read.
        EXPECT_EQ(ostrel2Extractor(controlPodModel1).extract(*file), nullptr);
        EXPECT_EQ(capture.texts(),
                  QStringList{QStringLiteral("Attempting to cast to hcu and talvik firmware catalog file from "
                                             "incompatible type")});
        EXPECT_TRUE(temporaryFolder_.files().isEmpty());
    }
}

// Each failure stops at the first failing image and leaves neither an update
// nor any of its image files behind.
TEST_F(FirmwareImageExtractorTest, AFailingImageLeavesNoUpdateAndNoTemporaryFile) {
    const QString package = standardPackage();
    const QString quotedPath = QStringLiteral("\"%1\"").arg(package);
    const QString controlPodFailed = QStringLiteral("Failed to extract control pod firmware from ") + quotedPath;
    const QString talvikFailed = QStringLiteral("Failed to extract talvik component firmware from  ") + quotedPath;
    const QString cpuAppFailed = QStringLiteral("Failed to extract Talvik CPUAPP firmware from ") + quotedPath;
    const QString cpuNetFailed = QStringLiteral("Failed to extract Talvik CPUNET firmware from ") + quotedPath;
    struct Case {
        const char* name;
        int hcuIndex, cpuAppIndex, cpuNetIndex;
        QStringList warnings;
        QStringList debugs;
    } cases[] = {
        // the control-pod index names the CPUAPP block: the Talvik blocks are not read
        {"control pod of another kind", 1, 1, 2, {controlPodFailed},
         {QStringLiteral("Retrieved block blockId does not match expected blockId! Expected:  \"OSL2CPM1\"  got:  "
                         "\"OSL2CRA1\"")}},
        {"CPUAPP missing", 0, 3, 2,
         {QStringLiteral("ZPK %1 does not have block 3").arg(quotedPath), talvikFailed}, {cpuAppFailed}},
        // a good control-pod and CPUAPP image come first; their files go too
        {"CPUNET of another kind after a good CPUAPP", 0, 1, 1, {talvikFailed},
         {QStringLiteral("Retrieved block blockId does not match expected blockId! Expected:  \"OSL2CRN1\"  got:  "
                         "\"OSL2CRA1\""),
          cpuNetFailed}},
    };
    for (const Case& c : cases) {
        test::LogCapture capture;
        EXPECT_EQ(ostrel2Extractor(controlPodModel1).extract(combinedFile(package, c.hcuIndex, c.cpuAppIndex,
                                                                          c.cpuNetIndex)),
                  nullptr)
            << c.name;
        EXPECT_EQ(capture.texts(QtWarningMsg), c.warnings) << c.name;
        EXPECT_EQ(capture.texts(QtDebugMsg), c.debugs) << c.name;
        // On failure the names of any leftover files are printed with the case name.
        EXPECT_TRUE(temporaryFolder_.files().isEmpty()) << c.name << ": "
                                                         << qPrintable(temporaryFolder_.files().join(' '));
    }
}

TEST_F(FirmwareImageExtractorTest, MalformedLastUnitOfTheCpuNetBlockFailsWithoutAnException) {
    // The CPUNET block data is padded into units, and the last byte of the last unit is
    // overwritten to make that unit malformed.
    Bytes units = test::ZpkBlockCipher::padded(test::plainBlockData(test::headerOf(cpuNet), cpuNetImage_));
    units.back() = 33;
    const QString package = writePackage({test::imageBlock(controlPodModel1, controlPodImage_),
                                          test::imageBlock(cpuApp, cpuAppImage_),
                                          ZpkPackageWriter::encipheredUnitsBlock(cpuNet, units)});
    std::unique_ptr<ISystemUpdate> update;
    // The bad unit must end as a null update, not as an exception escaping extract.
    EXPECT_NO_THROW(update = ostrel2Extractor(controlPodModel1).extract(combinedFile(package, 0, 1, 2)));
    EXPECT_EQ(update, nullptr);
    // The control-pod and CPUAPP images were extracted before CPUNET failed, yet no file of theirs
    // remains.
    EXPECT_TRUE(temporaryFolder_.files().isEmpty());
}

// Both control-pod kinds are registered, model 1 first; the state machine
// takes the first extractor that returns an update.
TEST_F(FirmwareImageExtractorTest, SecondModelPackageIsRefusedByTheFirstModelExtractorAndTakenByItsOwn) {
    const QString package = standardPackage(controlPodModel2);
    const QVector<QSharedPointer<FirmwareImageExtractor>> extractors = {
        QSharedPointer<FirmwareImageExtractor>(new Ostrel2FirmwareImageExtractor(ostrel2Extractor(controlPodModel1))),
        QSharedPointer<FirmwareImageExtractor>(new Ostrel2FirmwareImageExtractor(ostrel2Extractor(controlPodModel2))),
    };
    const auto file = combinedFile(package, 0, 1, 2);

    test::LogCapture capture;
    // The model-1 extractor fails on the control-pod block of a model-2 package with one warning,
    // which leaves the second extractor in the list to take the package.
    EXPECT_EQ(extractors[0]->extract(file), nullptr);
    EXPECT_EQ(capture.texts(QtWarningMsg),
              QStringList{QStringLiteral("Failed to extract control pod firmware from \"%1\"").arg(package)});

    const auto update = extractors[1]->extract(file);
    const auto* combined = dynamic_cast<const HcuAndTalvikSystemUpdate*>(update.get());
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(test::contentsOf(combined->controlPodImage().fileName()), test::bytesOf(controlPodImage_));
}

TEST_F(FirmwareImageExtractorTest, TalvikOnlyExtractorWritesThePairOrNothing) {
    const QString package = standardPackage();
    // Built from a component extractor for the two Talvik block kinds and their keys.
    const TalvikFirmwareImageExtractor extractor(TalvikComponentFirmwareImageExtractor(
        vesk::zpkv3::TALVIK_CPUAPP_BLOCK, vesk::zpkv3::TALVIK_CPUNET_BLOCK, test::testKeyOf(cpuApp),
        test::testKeyOf(cpuNet)));

    const auto update = extractor.extract(TalvikFirmwareCatalogFile(1, 2, 16, talvikVersion, 0, 0, package));
    const auto* talvik = dynamic_cast<const TalvikSystemUpdate*>(update.get());
    ASSERT_NE(talvik, nullptr);
    EXPECT_EQ(test::contentsOf(talvik->talvikUpdate().cpuAppImage().fileName()), test::bytesOf(cpuAppImage_));
    EXPECT_EQ(test::contentsOf(talvik->talvikUpdate().cpuNetImage().fileName()), test::bytesOf(cpuNetImage_));
    // Only the Talvik version is reported; a Talvik-only update has no control-pod entry.
    EXPECT_EQ(update->componentVersions(), (ComponentVersionMap{{ComponentKey::Talvik, talvikVersion}}));

    {
        test::LogCapture capture;
        // Indices 1 and 1 make the CPUNET step read the CPUAPP block, so the pair fails and no
        // update is returned.
        EXPECT_EQ(extractor.extract(TalvikFirmwareCatalogFile(1, 1, 16, talvikVersion, 0, 0, package)), nullptr);
        EXPECT_EQ(capture.texts(QtWarningMsg),
                  QStringList{QStringLiteral("Could not extract talvik component firmware for file  \"%1\"").arg(package)});
    }
    {
        test::LogCapture capture;
        // A combined catalogue file is refused by this extractor with one log line.
        EXPECT_EQ(extractor.extract(combinedFile(package, 0, 1, 2)), nullptr);
        EXPECT_EQ(capture.texts(), QStringList{QStringLiteral("This firmware cannot be extracted by this extractor.")});
    }
}

}  // namespace
}  // namespace kelo
