// Package verification throughput, each pair timed side by side:
//
//   the package CRC against zlib's crc32 on the same 1 MiB buffer; the
//   package CRC is zlib's with the register inverted on the way in and out,
//   so the goal is its rate within a few per cent.
//
//   loading a 4 MiB package (every block read and checked) against reading
//   the same file in the loader's chunks with one crc32 pass over them, the
//   least that verifying it takes; goal: at least 0.9 times its rate.
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <vector>

#include "SideBySide.h"
#include "fixtures/ZpkPackageWriter.h"
#include "vesk/zpkv3/ZpkCrc32.h"
#include "vesk/zpkv3/ZpkFile.h"

namespace {

constexpr std::size_t CRC_BUFFER = 1 << 20;
constexpr std::size_t PACKAGE_BLOCK = 1 << 20;
constexpr int PACKAGE_BLOCKS = 4;

const std::vector<std::uint8_t>& crcBuffer() {
    static const std::vector<std::uint8_t> buffer = [] {
        std::vector<std::uint8_t> bytes(CRC_BUFFER);
        std::uint32_t state = 1;
        for (auto& byte : bytes) byte = std::uint8_t((state = state * 1103515245u + 12345u) >> 16);
        return bytes;
    }();
    return buffer;
}

const QString& packagePath() {
    static QTemporaryDir directory;
    static const QString path = [] {
        kelo::test::ZpkTestPackage package;
        for (int i = 0; i < PACKAGE_BLOCKS; ++i) {
            package.blocks.push_back(
                kelo::test::ZpkPackageWriter::patternBlock("OSL2CPM1", PACKAGE_BLOCK, std::uint8_t(i)));
        }
        const QString file = directory.filePath("bench.zpk");
        kelo::test::ZpkPackageWriter::writeFile(package, file);
        return file;
    }();
    return path;
}

using kelo::bench::SideBySideReporter;
using kelo::bench::timeSideBySide;

// The loader's verification chunk.
constexpr qint64 READ_CHUNK = 32768;

void crcOneMiB(benchmark::State& state) {
    const auto& buffer = crcBuffer();
    timeSideBySide(
        state, [&] { benchmark::DoNotOptimize(vesk::zpkv3::zpkCrc32(buffer.data(), buffer.size())); },
        [&] { benchmark::DoNotOptimize(crc32(0, buffer.data(), uInt(buffer.size()))); });
}

// Reads the whole file in the loader's chunks and passes each through crc32.
uLong readWithOneCrcPass(const QString& path, std::vector<char>& buffer) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    uLong crc = crc32(0, nullptr, 0);
    qint64 count = 0;
    while ((count = file.read(buffer.data(), READ_CHUNK)) > 0) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), uInt(count));
    }
    return crc;
}

void loadPackage(benchmark::State& state) {
    const QString& path = packagePath();
    std::vector<char> buffer(READ_CHUNK);
    bool loaded = true;
    timeSideBySide(
        state,
        [&] {
            vesk::zpkv3::ZpkFile file;
            file.load(path);
            loaded = file.blockCount() == PACKAGE_BLOCKS && loaded;
        },
        [&] { benchmark::DoNotOptimize(readWithOneCrcPass(path, buffer)); });
    if (!loaded) state.SkipWithError("the package did not load with its blocks");
}

BENCHMARK(crcOneMiB);
BENCHMARK(loadPackage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SideBySideReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("zpkCrc32 vs zlib crc32, 1 MiB, rate", "crcOneMiB", SideBySideReporter::Ratio::OfRates,
                        ">= 0.95");
    reporter.printRatio("loading a 4 MiB package vs reading it with one crc32 pass, rate", "loadPackage",
                        SideBySideReporter::Ratio::OfRates, ">= 0.9");
    benchmark::Shutdown();
    return 0;
}
