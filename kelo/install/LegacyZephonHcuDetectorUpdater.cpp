/*
 * Adapts the generic control-pod updater to older single-processor detectors. It picks which of
 * the identity's two control-pod components to update from the candidate's versions, then runs the
 * update through updater_. Every signal goes through the reports_ queue and a single queued
 * delivery. starting_ holds back delivery while updater_.startUpdate runs, so a false return can
 * drop whatever was queued. An accepted start gets its opening report put ahead of anything queued
 * meanwhile. When the update finishes, checkAfterUpdate identifies the detector again at its new
 * location and turns the result into SUCCESS, INCOMPLETE or FAILURE.
 */
#include "kelo/install/LegacyZephonHcuDetectorUpdater.h"

#include <QDebug>
#include <QMetaObject>

#include <memory>
#include <optional>

#include "kelo/catalogue/LegacySystemUpdate.h"
#include "kelo/core/DetectorType.h"
#include "kelo/core/GlobalRegistry.h"
#include "kelo/services/DetectorIdentifier.h"
#include "kelo/services/LegacySystemIdentity.h"

namespace kelo {

LegacyZephonHcuDetectorUpdater::LegacyZephonHcuDetectorUpdater(int detectorType,
                                                               vesk::zephon::ProductTypeId bootloaderProductType,
                                                               vesk::zephon::ProductTypeId applicationProductType,
                                                               ZephonHcuDetectorUpdater::VersionTable versionTable,
                                                               std::int64_t firstPacketTimeoutMs,
                                                               bool continueSpeculativeUpdates)
    : detectorType_(detectorType),
      continueSpeculativeUpdates_(continueSpeculativeUpdates),
      updater_(bootloaderProductType, applicationProductType, std::move(versionTable), firstPacketTimeoutMs) {}

bool LegacyZephonHcuDetectorUpdater::startUpdate(const ISystemIdentity& identity, const QString& location,
                                                 const ISystemUpdate& update) {
    // The dynamic_casts are null for identities and updates of other kinds, and those are refused
    // below.
    const auto* legacyIdentity = dynamic_cast<const LegacySystemIdentity*>(&identity);
    const auto* legacyUpdate = dynamic_cast<const LegacySystemUpdate*>(&update);
    if (static_cast<int>(identity.detectorType()) != detectorType_ || legacyIdentity == nullptr ||
        legacyUpdate == nullptr) {
        return false;
    }
    // the candidate decides which of the identity's control-pod parts is updated
    const std::optional<int> key = ZephonHcuDetectorUpdater::targetKey(legacyUpdate->componentVersions());
    if (!key) return false;
    // Key 0 selects component0, and any other key selects component1.
    const std::optional<HcuComponentIdentity>& controlPod =
        *key == 0 ? legacyIdentity->component0 : legacyIdentity->component1;
    if (!controlPod) {
        qWarning("Either both Software versions are invalid or present which is not acceptable");
        return false;
    }

    // Reports queued while this flag is set wait in reports_ without a delivery being scheduled.
    starting_ = true;
    const bool started = updater_.startUpdate(
        *controlPod, location, update,
        [this](unsigned char percent) { report([this, percent] { emit updateProgress(true, percent); }); },
        [this, before = *legacyIdentity](const QString& newLocation) { checkAfterUpdate(before, newLocation); },
        [this] { end(UpdaterStatus::FAILURE); });
    starting_ = false;
    if (!started) {
        // A refused start drops anything updater_ queued, such as a failure, so a false return
        // leads to no signal at all.
        reports_.clear();
        return false;
    }
    // Put at the front so the opening report comes before any progress or end queued during the
    // start.
    reports_.push_front([this] { emit updateProgress(false, 0); });
    scheduleDelivery();
    return true;
}

void LegacyZephonHcuDetectorUpdater::checkAfterUpdate(const LegacySystemIdentity& before,
                                                      const QString& newLocation) {
    std::unique_ptr<ISystemIdentity> after;
    // Registered identifiers are asked in registry order, and the first identity that any of them
    // returns is used.
    for (const auto& identifier : GlobalRegistry<DetectorIdentifier>::instance()) {
        after = identifier->identify(newLocation);
        if (after) break;
    }
    // Nothing found there is as bad as another system: the update cannot be confirmed.
    if (!after || !after->isSameSystem(before)) {
        qWarning("After the update we found a system that isn't the same physical system.");
        end(UpdaterStatus::FAILURE);
        return;
    }
    if (after->detectorType() == before.detectorType()) {
        end(UpdaterStatus::SUCCESS);
        return;
    }
    // A detector that came back as another type counts as incomplete only when the previous
    // identification set extraFlag and speculative updates are configured to continue.
    if (before.extraFlag && continueSpeculativeUpdates_) {
        qDebug("Looks like the previous update was a speculative update, entering");
        end(UpdaterStatus::INCOMPLETE);
        return;
    }
    qDebug("Looking for %s but found %s", detectorTypeEnumName(static_cast<int>(before.detectorType())),
           detectorTypeEnumName(static_cast<int>(after->detectorType())));
    end(UpdaterStatus::FAILURE);
}

void LegacyZephonHcuDetectorUpdater::end(UpdaterStatus status) {
    // Both signals go out in a single delivery, final progress first.
    report([this, status] {
        emit updateProgress(false, 100);
        emit finished(status);
    });
}

void LegacyZephonHcuDetectorUpdater::report(std::function<void()> emission) {
    reports_.push_back(std::move(emission));
    if (!starting_) scheduleDelivery();
}

void LegacyZephonHcuDetectorUpdater::scheduleDelivery() {
    // At most one queued delivery is pending at a time.
    if (deliveryScheduled_) return;
    deliveryScheduled_ = true;
    QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void LegacyZephonHcuDetectorUpdater::deliver() {
    // The flag is cleared first, and each report is moved out before it runs, so a slot that
    // reports again extends this loop rather than being lost.
    deliveryScheduled_ = false;
    while (!reports_.empty()) {
        const std::function<void()> emission = std::move(reports_.front());
        reports_.pop_front();
        emission();
    }
}

}  // namespace kelo
