// One whole installation with the Ostrel2 updater against the simulated
// detector, with the program's own waits, ticks and time-outs (no shortened
// time base) and a 600 KiB control-pod, 400 KiB CPUAPP and 200 KiB CPUNET
// image set: once from the application, once from the bootloader.
//
// For each it prints the wall time against the protocol's own pacing floor
// (the fixed waits and the updater's 1000 ms ticks: about 103 s from the
// application, about 111.5 s from the bootloader), the process CPU time as a
// share of the wall time (goal: at most 5 %), and the longest time the event
// loop did not run (goal: at most 100 ms), each with its ratio.
//
// A run takes about two minutes; run it by hand: build/bench/bench_installation

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSharedPointer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "fixtures/ScopedRegistry.h"
#include "fixtures/SimulatedDetector.h"
#include "fixtures/TestKeys.h"
#include "kelo/catalogue/HcuAndTalvikSystemUpdate.h"
#include "kelo/device/DeviceTestSupport.h"
#include "kelo/device/HidDetectorLocator.h"
#include "kelo/install/Ostrel2DetectorUpdater.h"
#include "kelo/services/IdentificationTestSupport.h"
#include "kelo/services/Ostrel2DetectorIdentifier.h"
#include "kelo/services/ScopedPasswordGenerators.h"

namespace {

using kelo::test::PodMode;

constexpr int KIB = 1024;
constexpr double APPLICATION_FLOOR_S = 103.0;
constexpr double BOOTLOADER_FLOOR_S = 111.5;
constexpr double CPU_SHARE_GOAL = 0.05;
constexpr double STALL_GOAL_MS = 100.0;
// The watch's own period; a gap longer than this is time the loop did not run.
constexpr int WATCH_PERIOD_MS = 5;

struct Figures {
    double wallS = 0;
    double cpuS = 0;
    double longestStallMs = 0;
    bool succeeded = false;
};

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The longest gap between two ticks of a short timer: while the event loop
// runs (nested waits included) the timer fires every few milliseconds.
class StallWatch {
public:
    StallWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longestMs_ = std::max(longestMs_, static_cast<double>(sinceTick_.nsecsElapsed()) / 1e6);
            sinceTick_.restart();
        });
        sinceTick_.start();
        timer_.start(WATCH_PERIOD_MS);
    }
    double longestMs() const { return longestMs_; }

private:
    QTimer timer_;
    QElapsedTimer sinceTick_;
    double longestMs_ = 0;
};

void writeImage(const QTemporaryFile& file, int size, int seed) {
    QByteArray bytes(size, '\0');
    for (int index = 0; index < size; ++index) bytes[index] = static_cast<char>((index * 31 + seed) % 251);
    QFile out(file.fileName());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
    }
}

Figures installOnce(PodMode mode) {
    using namespace kelo;
    test::TestKeys keys;
    test::ScopedPasswordGenerators generators(test::familyPasswordGenerators());
    test::ScopedFakeHidBus bus;
    test::registerHidMechanismFactory();
    test::ScopedRegistry<DetectorLocator> locators(
        {QSharedPointer<DetectorLocator>(new HidDetectorLocator(MAKER_USB_VENDOR_ID, test::DETECTOR_PRODUCT_ID))});
    test::ScopedRegistry<DetectorIdentifier> identifiers(
        {QSharedPointer<DetectorIdentifier>(new Ostrel2DetectorIdentifier(std::nullopt))});
    const auto detector = test::SimulatedDetector::plugIn(bus.bus(), MAKER_USB_VENDOR_ID,
                                                          test::DETECTOR_PRODUCT_ID, "/dev/hidraw0", mode);
    test::makeIdentifiable(*detector);
    const Version talvikVersion{2, 1, 0};
    detector->talvik().identity.versionMajor = talvikVersion.major;
    detector->talvik().identity.versionMinor = talvikVersion.minor;
    detector->talvik().identity.versionPatch = talvikVersion.patch;

    const QString location = test::hidLocationOf(*detector);
    const std::unique_ptr<ISystemIdentity> identity = Ostrel2DetectorIdentifier(std::nullopt).identify(location);
    if (!identity) return {};
    HcuAndTalvikSystemUpdate update(Version{3, 2, 0}, talvikVersion);
    writeImage(update.controlPodImage(), 600 * KIB, 1);
    writeImage(update.talvikUpdate().cpuAppImage(), 400 * KIB, 2);
    writeImage(update.talvikUpdate().cpuNetImage(), 200 * KIB, 3);

    Ostrel2DetectorUpdater updater({});
    std::optional<UpdaterStatus> status;
    QEventLoop loop;
    QObject::connect(&updater, &DetectorUpdater::finished, &loop, [&](UpdaterStatus reported) {
        status = reported;
        loop.quit();
    });

    StallWatch watch;
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = processCpuSeconds();
    if (!updater.startUpdate(*identity, location, update)) return {};
    if (!status) loop.exec();
    Figures figures;
    figures.wallS = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    figures.cpuS = processCpuSeconds() - cpuBefore;
    figures.longestStallMs = watch.longestMs();
    figures.succeeded = status == UpdaterStatus::SUCCESS;
    return figures;
}

std::map<std::string, Figures>& results() {
    static std::map<std::string, Figures> figures;
    return figures;
}

void run(benchmark::State& state, PodMode mode, const char* name) {
    for (auto _ : state) {
        const Figures figures = installOnce(mode);
        if (!figures.succeeded) state.SkipWithError("the installation did not succeed");
        state.SetIterationTime(figures.wallS);
        state.counters["cpu_s"] = figures.cpuS;
        state.counters["stall_ms"] = figures.longestStallMs;
        results()[name] = figures;
    }
}

void installFromTheApplication(benchmark::State& state) { run(state, PodMode::APPLICATION, "from the application"); }
void installFromTheBootloader(benchmark::State& state) { run(state, PodMode::BOOTLOADER, "from the bootloader"); }

BENCHMARK(installFromTheApplication)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(installFromTheBootloader)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void printFigures(const char* name, double floorS) {
    const auto found = results().find(name);
    if (found == results().end()) return;
    const Figures& figures = found->second;
    std::printf("installation %s%s:\n", name, figures.succeeded ? "" : " (FAILED)");
    std::printf("  wall time      %7.1f s against the pacing floor of %.1f s: ratio %.2f\n", figures.wallS, floorS,
                figures.wallS / floorS);
    std::printf("  CPU time       %7.2f s, %.2f %% of the wall time (goal %.0f %%): ratio to the goal %.2f\n",
                figures.cpuS, 100.0 * figures.cpuS / figures.wallS, 100.0 * CPU_SHARE_GOAL,
                figures.cpuS / figures.wallS / CPU_SHARE_GOAL);
    std::printf("  longest stall  %7.1f ms (goal %.0f ms): ratio to the goal %.2f\n", figures.longestStallMs,
                STALL_GOAL_MS, figures.longestStallMs / STALL_GOAL_MS);
}

// As in the program, debug messages are dropped; the rest goes to standard error.
void dropDebugMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg) return;
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    qInstallMessageHandler(dropDebugMessages);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printFigures("from the application", APPLICATION_FLOOR_S);
    printFigures("from the bootloader", BOOTLOADER_FLOOR_S);
    benchmark::Shutdown();
    return 0;
}
