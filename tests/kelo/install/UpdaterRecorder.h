#pragma once

#include <QObject>

#include <utility>
#include <vector>

#include "fixtures/EventLoop.h"
#include "kelo/install/DetectorUpdater.h"

namespace kelo::test {

// What a detector updater reported, in order.
class UpdaterRecorder {
public:
    explicit UpdaterRecorder(DetectorUpdater& updater) {
        QObject::connect(&updater, &DetectorUpdater::updateProgress, &context_,
                         [this](bool determinate, int percent) { progress.emplace_back(determinate, percent); });
        QObject::connect(&updater, &DetectorUpdater::finished, &context_, [this](UpdaterStatus status) {
            statuses.push_back(status);
            progressBeforeFinished_.push_back(progress.size());
        });
    }

    // Runs the event loop until the updater has finished `count` times.
    bool waitForFinished(std::size_t count = 1) {
        return runEventsUntil([this, count] { return statuses.size() >= count; }, 180000);
    }

    // The determinate values, in order.
    std::vector<int> determinateValues() const {
        std::vector<int> values;
        for (const auto& [determinate, percent] : progress) {
            if (determinate) values.push_back(percent);
        }
        return values;
    }

    // Whether every finished came right after updateProgress(false, 100).
    bool everyFinishedAfterIndeterminateHundred() const {
        for (std::size_t count : progressBeforeFinished_) {
            if (count == 0 || progress[count - 1] != std::make_pair(false, 100)) return false;
        }
        return true;
    }

    std::vector<std::pair<bool, int>> progress;
    std::vector<UpdaterStatus> statuses;

private:
    QObject context_;
    std::vector<std::size_t> progressBeforeFinished_;
};

}  // namespace kelo::test
