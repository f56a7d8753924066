// Package verification throughput: the package CRC against zlib's crc32 on
// the same 1 MiB buffer, and loading a 4 MiB package (every block read twice
// and checked) against plainly reading the same file. Prints both throughputs
// of each pair and their ratio.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

void zpkCrc32OneMiB(benchmark::State& state) {
    const auto& buffer = crcBuffer();
    for (auto _ : state) benchmark::DoNotOptimize(vesk::zpkv3::zpkCrc32(buffer.data(), buffer.size()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(buffer.size()));
}

void zlibCrc32OneMiB(benchmark::State& state) {
    const auto& buffer = crcBuffer();
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, buffer.data(), uInt(buffer.size())));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(buffer.size()));
}

void loadPackage(benchmark::State& state) {
    const QString& path = packagePath();
    const qint64 size = QFile(path).size();
    for (auto _ : state) {
        vesk::zpkv3::ZpkFile file;
        file.load(path);
        benchmark::DoNotOptimize(file.blockCount());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size);
}

void readPackageFile(benchmark::State& state) {
    const QString& path = packagePath();
    const qint64 size = QFile(path).size();
    std::vector<char> buffer(32768);
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("cannot open the package");
        while (file.read(buffer.data(), qint64(buffer.size())) > 0) benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size);
}

BENCHMARK(zpkCrc32OneMiB);
BENCHMARK(zlibCrc32OneMiB);
BENCHMARK(loadPackage);
BENCHMARK(readPackageFile);

// Console output plus the ratio of each pair's throughputs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end()) rates_[run.benchmark_name()] = rate->second.value;
        }
    }

    void printRatios() const {
        printRatio("zpkCrc32 vs zlib crc32, 1 MiB", "zpkCrc32OneMiB", "zlibCrc32OneMiB");
        printRatio("loading a 4 MiB package vs reading the file", "loadPackage", "readPackageFile");
    }

private:
    void printRatio(const char* title, const std::string& ours, const std::string& theirs) const {
        const auto a = rates_.find(ours);
        const auto b = rates_.find(theirs);
        if (a == rates_.end() || b == rates_.end() || b->second <= 0) return;
        std::printf("%s: %.0f MiB/s vs %.0f MiB/s, ratio %.2f\n", title, a->second / 1048576.0,
                    b->second / 1048576.0, a->second / b->second);
    }

    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
