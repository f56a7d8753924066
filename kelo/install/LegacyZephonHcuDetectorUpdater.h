#pragma once

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>

#include "kelo/install/DetectorUpdater.h"
#include "kelo/install/ZephonHcuDetectorUpdater.h"

namespace kelo {

class LegacySystemIdentity;

// The detector updater of an older single-processor detector type: it
// accepts a LegacySystemIdentity of its one detector type with a
// LegacySystemUpdate, has its worker store the settings and put the
// firmware, and then identifies the detector again to judge the outcome:
// the same system of the same type is a success; a system that came back as
// another type after a speculative identification is an incomplete update
// to be installed again (when configured so); anything else a failure.
//
// Its reports reach the caller through the event loop, in order: the caller
// connects to the signals only once startUpdate has returned true, so
// nothing is emitted from inside it, and nothing at all for a false.
//
// No configurator of this build registers it: the one supported family is
// updated by Ostrel2DetectorUpdater. It is kept, with its tests, for the
// older single-processor detector types the identities still describe.
class LegacyZephonHcuDetectorUpdater : public DetectorUpdater {
public:
    LegacyZephonHcuDetectorUpdater(int detectorType, vesk::zephon::ProductTypeId bootloaderProductType,
                                   vesk::zephon::ProductTypeId applicationProductType,
                                   ZephonHcuDetectorUpdater::VersionTable versionTable,
                                   std::int64_t firstPacketTimeoutMs, bool continueSpeculativeUpdates);

    bool startUpdate(const ISystemIdentity& identity, const QString& location,
                     const ISystemUpdate& update) override;

private:
    void checkAfterUpdate(const LegacySystemIdentity& before, const QString& newLocation);
    void end(UpdaterStatus status);
    // Queues a report for delivery from the event loop.
    void report(std::function<void()> emission);
    void scheduleDelivery();
    void deliver();

    int detectorType_;
    bool continueSpeculativeUpdates_;
    ZephonHcuDetectorUpdater updater_;
    std::deque<std::function<void()>> reports_;
    // true while startUpdate runs: reports wait until it has been accepted
    bool starting_ = false;
    bool deliveryScheduled_ = false;
};

}  // namespace kelo
