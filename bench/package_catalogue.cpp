// Start-up and extraction cost of the family's 2.8 MB packages, each measured
// side by side with the work the format and the copy names need anyway:
//
//   cataloguing one package (both combined parsers: load and metadata
//   headers) against reading the file and two zlib crc32 passes over it;
//   goal: at most 3 times that.
//
//   a second start with two packages whose copies are in the catalogue (a
//   catalogue made anew, both parsers over each package, every image set
//   added, the manifest saved) against reading both with two crc32 passes
//   and one MD5 pass each; goal: at most 2 times that.
//
//   extracting the three images of one set against the keystream alone
//   (one SHA-256 of 32 bytes per 32-byte unit of those images); goal: at
//   least 0.7 times its rate.
//
// Prints each pair and its ratio.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSharedPointer>
#include <QTemporaryDir>
#include <QtGlobal>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/FirmwarePackage.h"
#include "fixtures/TestKeys.h"
#include "kelo/catalogue/FilesystemFirmwareCatalog.h"
#include "kelo/catalogue/HcuAndTalvikCatalogManager.h"
#include "kelo/catalogue/HcuAndTalvikFirmwareCatalogFile.h"
#include "kelo/catalogue/HcuAndTalvikFirmwareFileParser.h"
#include "kelo/catalogue/ISystemUpdate.h"
#include "kelo/catalogue/Ostrel2FirmwareImageExtractor.h"
#include "kelo/core/GlobalRegistry.h"
#include "vesk/Sha256.h"
#include "vesk/zpkv3/BlockKinds.h"

namespace {

using kelo::test::Bytes;
using Parser = kelo::HcuAndTalvikFirmwareFileParser<vesk::zpkv3::ControlPodMetadataHeader>;

constexpr std::size_t KIB = 1024;
// Image bodies; with their headers, padding and crypto headers the package
// is about 2.8 MB.
constexpr std::size_t CONTROL_POD_IMAGE = 700 * KIB;  // each of the two models
constexpr std::size_t CPUAPP_IMAGE = 930 * KIB;
constexpr std::size_t CPUNET_IMAGE = 470 * KIB;

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

vesk::zpkv3::BlockKey keyOf(vesk::zpkv3::BlockId kind) {
    return kelo::test::TestKeys::blockKey(vesk::BlockKeySet::FIRST, kind.text());
}

Parser parserFor(int detectorType, vesk::zpkv3::BlockId controlPodKind) {
    return Parser(detectorType, controlPodKind, vesk::zpkv3::TALVIK_CPUAPP_BLOCK, vesk::zpkv3::TALVIK_CPUNET_BLOCK,
                  keyOf(controlPodKind), keyOf(vesk::zpkv3::TALVIK_CPUAPP_BLOCK),
                  keyOf(vesk::zpkv3::TALVIK_CPUNET_BLOCK));
}

// Everything the benchmarks share: test keys, the two packages, the two
// parsers the family registers, the catalogue manager.
struct Setting {
    Setting() {
        qInstallMessageHandler(dropMessages);
        kelo::registerComponent<kelo::ICatalogManager>(
            QSharedPointer<kelo::ICatalogManager>(new kelo::HcuAndTalvikCatalogManager));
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
    const Parser model1 = parserFor(17, vesk::zpkv3::CONTROL_POD_MODEL_1_BLOCK);
    const Parser model2 = parserFor(18, vesk::zpkv3::CONTROL_POD_MODEL_2_BLOCK);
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

// What start-up does with one package: both parsers, every image set added.
void addPackage(const QString& path, kelo::FilesystemFirmwareCatalog& catalog) {
    for (const Parser* parser : {&setting().model1, &setting().model2}) {
        for (const auto& file : parser->parse(path)) catalog.addOrUpdateFirmware(*file);
    }
}

void catalogueOnePackage(benchmark::State& state) {
    const QString& path = setting().packages[0];
    std::size_t sets = 0;
    for (auto _ : state) {
        sets = setting().model1.parse(path).size() + setting().model2.parse(path).size();
        benchmark::DoNotOptimize(sets);
    }
    if (sets != 4) state.SkipWithError("the package does not give its four image sets");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * QFile(path).size());
}

void readOnePackageWithTwoCrcPasses(benchmark::State& state) {
    const QString& path = setting().packages[0];
    for (auto _ : state) benchmark::DoNotOptimize(readWithTwoCrcPasses(path));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * QFile(path).size());
}

void secondStartWithTwoPackages(benchmark::State& state) {
    QTemporaryDir data;
    const QDir catalogDir(data.filePath(QStringLiteral("catalog")));
    {
        kelo::FilesystemFirmwareCatalog first(catalogDir);  // the first start makes the copies
        for (const QString& path : setting().packages) addPackage(path, first);
    }
    for (auto _ : state) {
        kelo::FilesystemFirmwareCatalog catalog(catalogDir);
        for (const QString& path : setting().packages) addPackage(path, catalog);
    }
    const std::int64_t bytes = QFile(setting().packages[0]).size() + QFile(setting().packages[1]).size();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}

void readTwoPackagesWithCrcAndMd5(benchmark::State& state) {
    for (auto _ : state) {
        for (const QString& path : setting().packages) {
            const QByteArray bytes = contentsOf(path);
            const auto* data = reinterpret_cast<const Bytef*>(bytes.constData());
            benchmark::DoNotOptimize(crc32(crc32(0, data, uInt(bytes.size())), data, uInt(bytes.size())));
            benchmark::DoNotOptimize(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
        }
    }
    const std::int64_t bytes = QFile(setting().packages[0]).size() + QFile(setting().packages[1]).size();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}

// The plain image bytes of one set: the model-1 control pod and both Talvik images.
constexpr std::size_t EXTRACTED_BYTES = CONTROL_POD_IMAGE + CPUAPP_IMAGE + CPUNET_IMAGE;

void extractThreeImages(benchmark::State& state) {
    const auto files = setting().model1.parse(setting().packages[0]);
    if (files.empty()) {
        state.SkipWithError("no image set to extract");
        return;
    }
    const kelo::Ostrel2FirmwareImageExtractor extractor(
        vesk::zpkv3::CONTROL_POD_MODEL_1_BLOCK, keyOf(vesk::zpkv3::CONTROL_POD_MODEL_1_BLOCK),
        keyOf(vesk::zpkv3::TALVIK_CPUAPP_BLOCK), keyOf(vesk::zpkv3::TALVIK_CPUNET_BLOCK));
    for (auto _ : state) {
        const std::unique_ptr<kelo::ISystemUpdate> update = extractor.extract(*files[0]);
        if (!update) state.SkipWithError("extraction failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(EXTRACTED_BYTES));
}

void keystreamAlone(benchmark::State& state) {
    std::uint8_t counter[32] = {};
    for (auto _ : state) {
        for (std::size_t unit = 0; unit < EXTRACTED_BYTES / 32; ++unit) {
            counter[0] = std::uint8_t(unit);
            benchmark::DoNotOptimize(vesk::Sha256::hash(counter, sizeof counter));
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(EXTRACTED_BYTES / 32 * 32));
}

BENCHMARK(catalogueOnePackage)->Unit(benchmark::kMillisecond);
BENCHMARK(readOnePackageWithTwoCrcPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(secondStartWithTwoPackages)->Unit(benchmark::kMillisecond);
BENCHMARK(readTwoPackagesWithCrcAndMd5)->Unit(benchmark::kMillisecond);
BENCHMARK(extractThreeImages)->Unit(benchmark::kMillisecond);
BENCHMARK(keystreamAlone)->Unit(benchmark::kMillisecond);

// Console output, then each pair: the time of the work against the time of
// its baseline, and for extraction the rate against the keystream's rate.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.iterations > 0) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    void printRatios() const {
        printTimes("cataloguing one package vs reading it with two crc32 passes (goal <= 3)", "catalogueOnePackage",
                   "readOnePackageWithTwoCrcPasses");
        printTimes("second start, two packages vs reading both with two crc32 and one MD5 pass (goal <= 2)",
                   "secondStartWithTwoPackages", "readTwoPackagesWithCrcAndMd5");
        const auto extraction = times_.find("extractThreeImages");
        const auto keystream = times_.find("keystreamAlone");
        if (extraction == times_.end() || keystream == times_.end() || extraction->second <= 0) return;
        std::printf("extraction rate vs keystream rate (goal >= 0.7): %.2f ms vs %.2f ms for the same units, "
                    "ratio %.2f\n",
                    extraction->second, keystream->second, keystream->second / extraction->second);
    }

private:
    void printTimes(const char* title, const std::string& work, const std::string& baseline) const {
        const auto a = times_.find(work);
        const auto b = times_.find(baseline);
        if (a == times_.end() || b == times_.end() || b->second <= 0) return;
        std::printf("%s: %.2f ms vs %.2f ms, ratio %.2f\n", title, a->second, b->second, a->second / b->second);
    }

    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    setting();  // the packages are written before anything is timed
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
