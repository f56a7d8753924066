/*
 * Base fixture for the parser tests. It supplies detector model numbers, block kind strings, and
 * keys from the test key set. It also provides header builders preset to known versions, and
 * writes packages into a temporary folder while capturing log output. Tests build blocks from
 * pod(), app() or net() headers, call write() to get a path, and hand that path to a parser.
 */
#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include "fixtures/FirmwarePackage.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestKeys.h"
#include "vesk/zpkv3/BlockId.h"
#include "vesk/zpkv3/BlockKey.h"
#include "vesk/zpkv3/BlockKinds.h"

namespace kelo::test {

// Packages written to a temporary folder, read with the test key set.
class ParserFixture : public ::testing::Test {
protected:
    // Detector type numbers passed to the parsers and checked back through detectorType().
    static constexpr int MODEL_1 = 17;
    static constexpr int MODEL_2 = 18;

    // The function-local static builds the kind string once, and the returned reference stays
    // valid for the whole run.
    static const std::string& cpm1() {
        static const std::string kind(vesk::zpkv3::blockkind::ostrel2ControlPodModel1);
        return kind;
    }
    static const std::string& cpm2() {
        static const std::string kind(vesk::zpkv3::blockkind::ostrel2ControlPodModel2);
        return kind;
    }
    // Takes the key for the given kind from the FIRST key set.
    static vesk::zpkv3::BlockKey keyOf(vesk::zpkv3::BlockId kind) {
        return TestKeys::blockKey(vesk::BlockKeySet::FIRST, kind.text());
    }

    // A block kind that has no auth-response generator.
    static constexpr vesk::zpkv3::BlockId UNKNOWN_KIND = vesk::zpkv3::BlockId::fromText("NOSUCHBK");

    // Headers of well-formed images: control pod 1.79.2, Talvik 3.1.0.
    static ControlPodHeaderBuilder pod(std::uint32_t mask, std::uint16_t pairing) {
        // Fields other than version, mask and pairing keep the builder's defaults.
        ControlPodHeaderBuilder header;
        header.versionMajor = 1;
        header.versionMinor = 79;
        header.versionPatch = 2;
        header.hardwareVersionMask = mask;
        header.pairingValue = pairing;
        return header;
    }
    static TalvikCpuAppHeaderBuilder app(std::uint32_t mask, std::uint8_t imageSeed, std::uint16_t pairing) {
        TalvikCpuAppHeaderBuilder header;
        header.versionMajor = 3;
        header.versionMinor = 1;
        header.versionPatch = 0;
        header.hardwareVersionMask = mask;
        // The Talvik tests pair a CPUAPP header and a CPUNET header built from the same seed.
        header.imageId = imageIdFrom(imageSeed);
        header.pairingValue = pairing;
        return header;
    }
    static TalvikCpuNetHeaderBuilder net(std::uint8_t imageSeed) {
        TalvikCpuNetHeaderBuilder header;
        header.imageId = imageIdFrom(imageSeed);
        return header;
    }

    // Every call with the default name writes to the same path, so loops over cases reuse one
    // file.
    QString write(const ZpkTestPackage& package, const QString& name = QStringLiteral("package.zpk")) {
        const QString path = directory.filePath(name);
        ZpkPackageWriter::writeFile(package, path);
        return path;
    }

    // Takes the blocks by value so that they can be moved into the package.
    QString write(std::vector<ZpkTestBlock> blocks) {
        ZpkTestPackage package;
        package.blocks = std::move(blocks);
        return write(package);
    }

    // Nothing writes this name, so parsing it exercises the load failure path.
    QString missingPath() const { return directory.filePath(QStringLiteral("missing.zpk")); }

    TestKeys keys;
    // QTemporaryDir removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir directory;
    LogCapture log;
};

}  // namespace kelo::test
