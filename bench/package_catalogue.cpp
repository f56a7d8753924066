// Start-up and extraction cost of the family's 2.8 MB packages, each measured
// side by side with the work the format and the copy names need anyway:
//
//   cataloguing one package (one load of it, then both combined parsers
//   over that load, as start-up parses it) against reading the file and two
//   zlib crc32 passes over it; goal: at most 3 times that.
//
//   a second start with two packages whose copies are in the catalogue (a
//   catalogue made anew, each package offered with addFirmwareFile to the
//   two registered parsers, as start-up offers it: one load of the package
//   for both, every image set added, the manifest saved) against reading
//   both with two crc32 passes and one MD5 pass each; goal: at most 2 times
//   that.
//
//   extracting the three images of one set against the keystream alone
//   (one SHA-256 of 32 bytes per 32-byte unit of those images, on the
//   fastest compression the CPU has); goal: at least 0.6 times its rate.
//   On a CPU with SHA extensions, extraction is also set against the rate
//   it had when the keystream ran on the portable compression; goal: at
//   least 2.5 times that.
//
// Each pair is timed in turn within every iteration (so a change in the
// machine's load strikes both alike); prints each pair and its ratio.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSharedPointer>
#include <QTemporaryDir>
#include <QtGlobal>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "SideBySide.h"
#include "fixtures/FamilyParsers.h"
#include "kelo/app/FirmwarePackageSources.h"
#include "fixtures/FirmwarePackage.h"
#include "fixtures/TestKeys.h"
#include "kelo/catalogue/FilesystemFirmwareCatalog.h"
#include "kelo/catalogue/HcuAndTalvikCatalogManager.h"
#include "kelo/catalogue/HcuAndTalvikFirmwareCatalogFile.h"
#include "kelo/catalogue/HcuAndTalvikFirmwareFileParser.h"
#include "kelo/catalogue/ISystemUpdate.h"
#include "kelo/catalogue/Ostrel2FirmwareImageExtractor.h"
#include "kelo/catalogue/PackageForParsing.h"
#include "kelo/core/GlobalRegistry.h"
#include "vesk/Sha256.h"
#include "vesk/zpkv3/BlockKinds.h"

namespace {

using kelo::bench::SideBySideReporter;
using kelo::bench::timeSideBySide;
using kelo::test::Bytes;
using kelo::test::familyParser;
using Parser = kelo::test::FamilyParser;

constexpr std::size_t KIB = 1024;
// Image bodies; with their headers, padding and crypto headers the package
// is about 2.8 MB.
constexpr std::size_t CONTROL_POD_IMAGE = 700 * KIB;  // each of the two models
constexpr std::size_t CPUAPP_IMAGE = 930 * KIB;
constexpr std::size_t CPUNET_IMAGE = 470 * KIB;

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// Everything the benchmarks share: test keys, the two packages, the two
// parsers the family registers (registered, as start-up finds them), the
// catalogue manager.
struct Setting {
    Setting() {
        qInstallMessageHandler(dropMessages);
        kelo::registerComponent<kelo::ICatalogManager>(
            QSharedPointer<kelo::ICatalogManager>(new kelo::HcuAndTalvikCatalogManager));
        for (const Parser* parser : {&model1, &model2}) {
            kelo::registerComponent<kelo::FirmwareFileParser>(
                QSharedPointer<kelo::FirmwareFileParser>(new Parser(*parser)));
        }
        packages = {writePackage(0, QStringLiteral("first.zpk")), writePackage(1, QStringLiteral("second.zpk"))};
    }

    // Both control-pod models for control-pod hardware 1, Talvik images for
    // Talvik hardware 1 and 2: two image sets per parser.
    QString writePackage(std::uint8_t minor, const QString& name) const {
        kelo::test::ControlPodHeaderBuilder pod;
        pod.versionMajor = 1;
        pod.versionMinor = std::uint8_t(79 + minor);
        pod.hardwareVersionMask = 1u << 1;
        pod.pairingValue = 0x55;
        kelo::test::TalvikCpuAppHeaderBuilder app;
        app.versionMajor = 3;
        app.versionMinor = minor;
        app.hardwareVersionMask = (1u << 1) | (1u << 2);
        app.imageId = kelo::test::imageIdFrom(0x10);
        app.pairingValue = 0x55;
        kelo::test::TalvikCpuNetHeaderBuilder net;
        net.imageId = kelo::test::imageIdFrom(0x10);

        kelo::test::ZpkTestPackage package;
        package.blocks = {
            kelo::test::controlPodBlock(std::string(vesk::zpkv3::blockkind::ostrel2ControlPodModel1), pod,
                                        CONTROL_POD_IMAGE),
            kelo::test::controlPodBlock(std::string(vesk::zpkv3::blockkind::ostrel2ControlPodModel2), pod,
                                        CONTROL_POD_IMAGE),
            kelo::test::cpuAppBlock(app, CPUAPP_IMAGE),
            kelo::test::cpuNetBlock(net, CPUNET_IMAGE),
        };
        package.blocks[0].data.back() ^= minor;  // two packages of different content
        const QString path = folder.filePath(name);
        kelo::test::ZpkPackageWriter::writeFile(package, path);
        return path;
    }

    kelo::test::TestKeys keys;
    QTemporaryDir folder;
    std::vector<QString> packages;
    const Parser model1 = familyParser(17, vesk::zpkv3::CONTROL_POD_MODEL_1_BLOCK);
    const Parser model2 = familyParser(18, vesk::zpkv3::CONTROL_POD_MODEL_2_BLOCK);
};

Setting& setting() {
    static Setting instance;
    return instance;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// What the format needs anyway: the file read and two CRC passes over it.
std::uint32_t readWithTwoCrcPasses(const QString& path) {
    const QByteArray bytes = contentsOf(path);
    const auto* data = reinterpret_cast<const Bytef*>(bytes.constData());
    const uLong first = crc32(0, data, uInt(bytes.size()));
    return std::uint32_t(crc32(first, data, uInt(bytes.size())));
}

// Cataloguing one package against reading it with two crc32 passes.
void cataloguing(benchmark::State& state) {
    const QString& path = setting().packages[0];
    std::size_t sets = 0;
    timeSideBySide(
        state,
        [&] {
            kelo::PackageForParsing package(path);
            sets = setting().model1.parsePackage(package).size() + setting().model2.parsePackage(package).size();
        },
        [&] { benchmark::DoNotOptimize(readWithTwoCrcPasses(path)); });
    if (sets != 4) state.SkipWithError("the package does not give its four image sets");
}

// A second start with two packages against reading both with two crc32
// passes and one MD5 pass each.
void secondStart(benchmark::State& state) {
    QTemporaryDir data;
    const QDir catalogDir(data.filePath(QStringLiteral("catalog")));
    int added = 0;
    {
        kelo::FilesystemFirmwareCatalog first(catalogDir);  // the first start makes the copies
        for (const QString& path : setting().packages) added += kelo::addFirmwareFile(path, first);
    }
    if (added != 8) {
        state.SkipWithError("the packages do not give their eight image sets");
        return;
    }
    timeSideBySide(
        state,
        [&] {
            kelo::FilesystemFirmwareCatalog catalog(catalogDir);
            for (const QString& path : setting().packages) kelo::addFirmwareFile(path, catalog);
        },
        [&] {
            for (const QString& path : setting().packages) {
                const QByteArray bytes = contentsOf(path);
                const auto* data = reinterpret_cast<const Bytef*>(bytes.constData());
                benchmark::DoNotOptimize(crc32(crc32(0, data, uInt(bytes.size())), data, uInt(bytes.size())));
                benchmark::DoNotOptimize(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
            }
        });
}

// The plain image bytes of one set: the model-1 control pod and both Talvik images.
constexpr std::size_t EXTRACTED_BYTES = CONTROL_POD_IMAGE + CPUAPP_IMAGE + CPUNET_IMAGE;

// Extraction's rate in MB/s on the development machine (8 cores of an AMD
// EPYC at 2.1 GHz, with SHA extensions) while every SHA-256 ran on the
// portable compression: 2.15 MB in 26.1 ms, the best of several runs while
// the machine was quiet (the same by the wall clock and by CPU time).
constexpr double PORTABLE_EXTRACTION_MB_PER_S = 82.3;

// Extracting the three images of one set against the keystream of their
// units alone; the ratio here is extraction time over keystream time, so
// the rate ratio is its inverse.
void extraction(benchmark::State& state) {
    const auto files = setting().model1.parse(setting().packages[0]);
    if (files.empty()) {
        state.SkipWithError("no image set to extract");
        return;
    }
    const kelo::Ostrel2FirmwareImageExtractor extractor(
        vesk::zpkv3::CONTROL_POD_MODEL_1_BLOCK, kelo::test::testBlockKey(vesk::zpkv3::CONTROL_POD_MODEL_1_BLOCK),
        kelo::test::testBlockKey(vesk::zpkv3::TALVIK_CPUAPP_BLOCK), kelo::test::testBlockKey(vesk::zpkv3::TALVIK_CPUNET_BLOCK));
    bool extracted = true;
    std::unique_ptr<kelo::ISystemUpdate> update;
    timeSideBySide(
        state,
        [&] {
            update = extractor.extract(*files[0]);
            extracted = update != nullptr && extracted;
        },
        [&] {
            const vesk::Sha256::Compression compression = vesk::Sha256::fastestCompression();
            std::uint8_t counter[32] = {};
            for (std::size_t unit = 0; unit < EXTRACTED_BYTES / 32; ++unit) {
                counter[0] = std::uint8_t(unit);
                counter[1] = std::uint8_t(unit >> 8);
                benchmark::DoNotOptimize(vesk::Sha256::hash(counter, sizeof counter, compression));
            }
        },
        [&] { update.reset(); });  // the images are removed with the update, after the installation
    if (!extracted) state.SkipWithError("extraction failed");
}

BENCHMARK(cataloguing)->Unit(benchmark::kMillisecond);
BENCHMARK(secondStart)->Unit(benchmark::kMillisecond);
BENCHMARK(extraction)->Unit(benchmark::kMillisecond);

// Extraction's rate against the one it had on the portable compression.
void printExtractionAgainstPortable(const SideBySideReporter& reporter) {
    const SideBySideReporter::Times* times = reporter.times("extraction");
    if (!times || vesk::Sha256::fastestCompression() != vesk::Sha256::Compression::ShaExtensions) return;
    const double rate = double(EXTRACTED_BYTES) / 1e3 / times->workMs;
    std::printf("extraction rate vs its rate on the portable compression: %.0f MB/s vs %.1f MB/s, ratio %.2f "
                "(goal >= 2.5)",
                rate, PORTABLE_EXTRACTION_MB_PER_S, rate / PORTABLE_EXTRACTION_MB_PER_S);
    if (times->workCpuMs > 0) {
        const double cpuRate = double(EXTRACTED_BYTES) / 1e3 / times->workCpuMs;
        std::printf("; by CPU time %.0f MB/s, ratio %.2f", cpuRate, cpuRate / PORTABLE_EXTRACTION_MB_PER_S);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    setting();  // the packages are written before anything is timed
    SideBySideReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("cataloguing one package vs reading it with two crc32 passes", "cataloguing",
                        SideBySideReporter::Ratio::OfTimes, "<= 3");
    reporter.printRatio("second start, two packages vs reading both with two crc32 passes and one MD5 pass",
                        "secondStart", SideBySideReporter::Ratio::OfTimes, "<= 2");
    const bool accelerated = vesk::Sha256::fastestCompression() == vesk::Sha256::Compression::ShaExtensions;
    reporter.printRatio(std::string("extraction rate vs the keystream's rate on the ") +
                            (accelerated ? "SHA extensions" : "portable compression"),
                        "extraction", SideBySideReporter::Ratio::OfRates, ">= 0.6");
    printExtractionAgainstPortable(reporter);
    benchmark::Shutdown();
    return 0;
}
