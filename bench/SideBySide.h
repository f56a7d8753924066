#pragma once

// Timing a piece of work side by side with its baseline: both run in turn
// within every iteration, so that a change in the machine's load strikes both
// alike, and the reporter prints each pair with its ratio and goal after the
// console output. Each half is timed by the wall clock and by the thread's
// CPU time: on a machine shared with other work the wall clock also counts
// the time the thread waited for a core, the CPU time does not.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kelo::bench {

// The calling thread's CPU time in milliseconds.
inline double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs work, then baseline, in every iteration and reports both times per
// iteration ("work_ms", "baseline_ms", and by CPU time "work_cpu_ms",
// "baseline_cpu_ms") and the ratio of their wall-clock totals. What
// afterwards does (clearing up after the work) is not timed.
template <typename Work, typename Baseline, typename Afterwards>
void timeSideBySide(benchmark::State& state, Work&& work, Baseline&& baseline, Afterwards&& afterwards) {
    using Clock = std::chrono::steady_clock;
    Clock::duration workTime{};
    Clock::duration baselineTime{};
    double workCpuMs = 0;
    double baselineCpuMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double startCpu = threadCpuMs();
        work();
        const auto between = Clock::now();
        const double betweenCpu = threadCpuMs();
        baseline();
        baselineTime += Clock::now() - between;
        baselineCpuMs += threadCpuMs() - betweenCpu;
        workTime += between - start;
        workCpuMs += betweenCpu - startCpu;
        state.PauseTiming();
        afterwards();
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    const double workMs = std::chrono::duration<double, std::milli>(workTime).count() / iterations;
    const double baselineMs = std::chrono::duration<double, std::milli>(baselineTime).count() / iterations;
    state.counters["work_ms"] = workMs;
    state.counters["baseline_ms"] = baselineMs;
    state.counters["work_cpu_ms"] = workCpuMs / iterations;
    state.counters["baseline_cpu_ms"] = baselineCpuMs / iterations;
    state.counters["ratio"] = baselineMs > 0 ? workMs / baselineMs : 0;
}

template <typename Work, typename Baseline>
void timeSideBySide(benchmark::State& state, Work&& work, Baseline&& baseline) {
    timeSideBySide(state, work, baseline, [] {});
}

// Console output, then the pairs of the side-by-side benchmarks.
class SideBySideReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double workMs = 0;
        double baselineMs = 0;
        double workCpuMs = 0;
        double baselineCpuMs = 0;
    };
    enum class Ratio {
        OfTimes,  // work time over baseline time: a goal of at most so much
        OfRates,  // baseline time over work time: a goal of at least so much
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto work = run.counters.find("work_ms");
            const auto baseline = run.counters.find("baseline_ms");
            if (work == run.counters.end() || baseline == run.counters.end()) continue;
            if (work->second.value <= 0 || baseline->second.value <= 0) continue;
            const auto workCpu = run.counters.find("work_cpu_ms");
            const auto baselineCpu = run.counters.find("baseline_cpu_ms");
            times_[run.benchmark_name()] = {work->second.value, baseline->second.value,
                                            workCpu == run.counters.end() ? 0 : workCpu->second.value,
                                            baselineCpu == run.counters.end() ? 0 : baselineCpu->second.value};
        }
    }

    // The times of a benchmark that ran, or nullptr.
    const Times* times(const std::string& name) const {
        const auto found = times_.find(name);
        return found == times_.end() ? nullptr : &found->second;
    }

    // "title: work ms vs baseline ms, ratio r (goal ...); CPU time: ..."; nothing
    // when the benchmark did not run.
    void printRatio(const std::string& title, const std::string& name, Ratio ratio, const char* goal) const {
        const Times* pair = times(name);
        if (!pair) return;
        std::printf("%s: %.3f ms vs %.3f ms, ratio %.2f (goal %s)", title.c_str(), pair->workMs, pair->baselineMs,
                    ratioOf(pair->workMs, pair->baselineMs, ratio), goal);
        if (pair->workCpuMs > 0 && pair->baselineCpuMs > 0) {
            std::printf("; CPU time %.3f ms vs %.3f ms, ratio %.2f", pair->workCpuMs, pair->baselineCpuMs,
                        ratioOf(pair->workCpuMs, pair->baselineCpuMs, ratio));
        }
        std::printf("\n");
    }

    static double ratioOf(double workMs, double baselineMs, Ratio ratio) {
        return ratio == Ratio::OfRates ? baselineMs / workMs : workMs / baselineMs;
    }

private:
    std::map<std::string, Times> times_;
};

}  // namespace kelo::bench
