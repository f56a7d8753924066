// A package from the test writer travels the whole catalogue path: parsed by
// the family's combined parser, added, found again by a catalogue made anew
// on the same folder, and extracted into its three images.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fixtures/FirmwarePackage.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestKeys.h"
#include "fixtures/ZpkBlockCipher.h"
#include "kelo/catalogue/FilesystemFirmwareCatalog.h"
#include "kelo/catalogue/HcuAndTalvikFirmwareFileParser.h"
#include "kelo/catalogue/HcuAndTalvikSystemUpdate.h"
#include "kelo/catalogue/Ostrel2FirmwareImageExtractor.h"
#include "tests/kelo/catalogue/ExtractionPackages.h"
#include "tests/kelo/catalogue/CatalogueTestSupport.h"
#include "vesk/zpkv3/BlockKinds.h"

namespace kelo {
namespace {

using test::detector;
using vesk::zpkv3::CONTROL_POD_MODEL_1_BLOCK;
using vesk::zpkv3::TALVIK_CPUAPP_BLOCK;
using vesk::zpkv3::TALVIK_CPUNET_BLOCK;

class CatalogueRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        test::registerCatalogManager();
        catalogDir = QDir(root.filePath(QStringLiteral("catalog")));
    }

    enum class CpuNetBlock { Sound, PaddingCountBroken };

    // Control pod 1.79.2 for hardware 3; Talvik 3.1.0 for hardware 1 and 2.
    // A broken padding count sits in the CPUNET block's last unit, far
    // behind its metadata header.
    QString writePackage(CpuNetBlock cpuNet = CpuNetBlock::Sound) const {
        test::ControlPodHeaderBuilder pod;
        pod.versionMajor = 1;
        pod.versionMinor = 79;
        pod.versionPatch = 2;
        pod.hardwareVersionMask = 1u << 3;
        pod.pairingValue = 0x55;
        test::TalvikCpuAppHeaderBuilder app;
        app.versionMajor = 3;
        app.versionMinor = 1;
        app.hardwareVersionMask = (1u << 1) | (1u << 2);
        app.imageId = test::imageIdFrom(0x10);
        app.pairingValue = 0x55;
        test::TalvikCpuNetHeaderBuilder net;
        net.imageId = test::imageIdFrom(0x10);

        test::ZpkTestPackage package;
        package.blocks = {test::controlPodBlock(test::controlPodModel1, pod, controlPodImageLength),
                          test::cpuAppBlock(app, cpuAppImageLength), test::cpuNetBlock(net, cpuNetImageLength)};
        if (cpuNet == CpuNetBlock::PaddingCountBroken) {
            test::Bytes units = test::ZpkBlockCipher::padded(
                test::plainBlockData(net.bytes(), test::imageBody(cpuNetImageLength, 3)));
            units.back() = 33;
            package.blocks[2] = test::ZpkPackageWriter::encipheredUnitsBlock(test::cpuNet, units);
        }
        const QString path = root.filePath(QStringLiteral("package.zpk"));
        test::ZpkPackageWriter::writeFile(package, path);
        return path;
    }

    // Image bodies as the package fixture writes them, one pattern seed per block kind.
    static constexpr std::size_t controlPodImageLength = 5000;
    static constexpr std::size_t cpuAppImageLength = 3000;
    static constexpr std::size_t cpuNetImageLength = 2000;

    test::TestKeys keys;
    QTemporaryDir root;
    test::ScopedTemporaryFolder temporaryFolder;
    QDir catalogDir;
    const HcuAndTalvikFirmwareFileParser<vesk::zpkv3::ControlPodMetadataHeader> parser{
        DetectorType::OSTREL2_MODEL_1, CONTROL_POD_MODEL_1_BLOCK, TALVIK_CPUAPP_BLOCK, TALVIK_CPUNET_BLOCK,
        test::testKeyOf(test::controlPodModel1), test::testKeyOf(test::cpuApp), test::testKeyOf(test::cpuNet)};
};

TEST_F(CatalogueRoundTripTest, AParsedPackageIsFoundAgainAfterARestartAndExtracted) {
    const QString packagePath = writePackage();
    QFile package(packagePath);
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    const QByteArray packageBytes = package.readAll();
    const QString copyPath =
        catalogDir.absoluteFilePath(QCryptographicHash::hash(packageBytes, QCryptographicHash::Md5).toHex());

    test::LogCapture log;
    const auto files = parser.parse(packagePath);
    ASSERT_EQ(files.size(), 2u);
    {
        FilesystemFirmwareCatalog catalog(catalogDir);
        for (const auto& file : files) EXPECT_TRUE(catalog.addOrUpdateFirmware(*file));
    }

    FilesystemFirmwareCatalog catalog(catalogDir);
    const auto found = catalog.findFirmware(detector(3, 2));
    ASSERT_EQ(found.size(), 1u);
    const auto& set = dynamic_cast<const HcuAndTalvikFirmwareCatalogFile&>(*found[0]);
    EXPECT_EQ(set.filePath(), copyPath);
    EXPECT_EQ(set.detectorType(), DetectorType::OSTREL2_MODEL_1);
    EXPECT_EQ(set.componentVersions(),
              (ComponentVersionMap{{ComponentKey::ControlPod, Version(1, 79, 2)},
                                   {ComponentKey::Talvik, Version(3, 1, 0)}}));
    EXPECT_EQ(set.hcuBlockIndex(), 0);
    EXPECT_EQ(set.cpuAppBlockIndex(), 1);
    EXPECT_EQ(set.cpuNetBlockIndex(), 2);
    EXPECT_EQ(set.controlPodHardwareVersion(), 3);
    EXPECT_EQ(set.talvikHardwareVersion(), 2);

    // Both Talvik hardware versions keep their entry; a Talvik sub-system
    // that reports no revision is offered one set, the last of them.
    const auto anyTalvik = catalog.findFirmware(detector(3, 0));
    ASSERT_EQ(anyTalvik.size(), 1u);
    EXPECT_EQ(dynamic_cast<const HcuAndTalvikFirmwareCatalogFile&>(*anyTalvik[0]).talvikHardwareVersion(), 2);
    EXPECT_TRUE(catalog.findFirmware(detector(2, 2)).empty());

    // The copy is the package itself, so it parses to the same sets.
    EXPECT_EQ(parser.parse(copyPath).size(), 2u);

    const Ostrel2FirmwareImageExtractor extractor(CONTROL_POD_MODEL_1_BLOCK, test::testKeyOf(test::controlPodModel1),
                                                  test::testKeyOf(test::cpuApp), test::testKeyOf(test::cpuNet));
    const std::unique_ptr<ISystemUpdate> update = extractor.extract(set);
    const auto* images = dynamic_cast<const HcuAndTalvikSystemUpdate*>(update.get());
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(test::contentsOf(images->controlPodImage().fileName()),
              test::bytesOf(test::imageBody(controlPodImageLength, 1)));
    EXPECT_EQ(test::contentsOf(images->talvikUpdate().cpuAppImage().fileName()),
              test::bytesOf(test::imageBody(cpuAppImageLength, 2)));
    EXPECT_EQ(test::contentsOf(images->talvikUpdate().cpuNetImage().fileName()),
              test::bytesOf(test::imageBody(cpuNetImageLength, 3)));
    EXPECT_EQ(images->componentVersions(), set.componentVersions());
}

// Cataloguing reads only each block's metadata header, so damage behind it
// lists the package like any other. Nothing of it reaches a detector:
// extraction deciphers the whole block, fails with the copy's reason and
// leaves no image behind.
TEST_F(CatalogueRoundTripTest, DamageBehindTheHeaderIsListedAndFailsAtExtraction) {
    const auto files = parser.parse(writePackage(CpuNetBlock::PaddingCountBroken));
    ASSERT_EQ(files.size(), 2u);
    FilesystemFirmwareCatalog catalog(catalogDir);
    for (const auto& file : files) EXPECT_TRUE(catalog.addOrUpdateFirmware(*file));
    const auto found = catalog.findFirmware(detector(3, 1));
    ASSERT_EQ(found.size(), 1u);

    const Ostrel2FirmwareImageExtractor extractor(CONTROL_POD_MODEL_1_BLOCK, test::testKeyOf(test::controlPodModel1),
                                                  test::testKeyOf(test::cpuApp), test::testKeyOf(test::cpuNet));
    test::LogCapture log;
    EXPECT_EQ(extractor.extract(*found[0]), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to copy block 2 of \"%1\" - Invalid padding length.")
                                 .arg(found[0]->filePath())))
        << qPrintable(log.texts().join('\n'));
    EXPECT_TRUE(temporaryFolder.files().isEmpty()) << qPrintable(temporaryFolder.files().join(' '));
}

}  // namespace
}  // namespace kelo
