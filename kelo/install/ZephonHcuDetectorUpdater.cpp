/*
 * Checks a legacy update and picks its single target version, then runs two stages in order. The
 * settings storer runs first, and either of its ends lands in carryOn. carryOn either stops the
 * update with onFailure or hands on to putFirmware, whose bootloader file putter reports the new
 * location or a failure. busy_ goes to 1 when an update is accepted and back to 0 on each reported
 * end. Both stages share relocator_.
 */
#include "kelo/install/ZephonHcuDetectorUpdater.h"

#include <QDebug>
#include <QFileInfo>

#include <stdexcept>

#include "kelo/catalogue/LegacySystemUpdate.h"
#include "kelo/install/UpdatePlan.h"
#include "kelo/services/DirectConnectionComponentRelocator.h"
#include "kelo/services/HcuComponentIdentity.h"
#include "vesk/quorvel/FileId.h"

namespace kelo {

namespace {

// For example, {0: a real version, 1: Version{}} makes only key 0 usable.
bool usable(const ComponentVersionMap& candidates, int key) {
    return candidates.contains(key) && candidates.value(key) != Version{};
}

}  // namespace

ZephonHcuDetectorUpdater::ZephonHcuDetectorUpdater(vesk::zephon::ProductTypeId bootloaderProductType,
                                                   vesk::zephon::ProductTypeId applicationProductType,
                                                   VersionTable versionTable, std::int64_t firstPacketTimeoutMs)
    : versionTable_(std::move(versionTable)),
      relocator_(std::make_shared<DirectConnectionComponentRelocator>(RELOCATION_RETRIES, RELOCATION_INTERVAL_MS, 0)),
      bootloaderFilePutter_(static_cast<std::uint16_t>(bootloaderProductType),
                            static_cast<std::uint16_t>(applicationProductType), firstPacketTimeoutMs),
      settingsStorer_(static_cast<std::uint16_t>(bootloaderProductType),
                      static_cast<std::uint16_t>(applicationProductType)) {}

std::optional<int> ZephonHcuDetectorUpdater::targetKey(const ComponentVersionMap& candidates) {
    const bool first = usable(candidates, 0);
    const bool second = usable(candidates, 1);
    // Neither usable and both usable give the same answer: no target.
    if (first == second) {
        qWarning("Either both Software versions are invalid or present which is not acceptable");
        return std::nullopt;
    }
    return first ? 0 : 1;
}

bool ZephonHcuDetectorUpdater::startUpdate(const HcuComponentIdentity& controlPod, const QString& location,
                                           const ISystemUpdate& update,
                                           const std::function<void(unsigned char)>& progress,
                                           const std::function<void(const QString&)>& onDone,
                                           const std::function<void()>& onFailure) {
    // The handlers are checked before the update's kind, so empty ones throw even for an update
    // that would be refused.
    if (!progress || !onDone || !onFailure) throw std::invalid_argument("Handler functors can not be null");
    const auto* legacy = dynamic_cast<const LegacySystemUpdate*>(&update);
    if (legacy == nullptr) return false;
    if (!QFileInfo::exists(legacy->firmwarePath())) {
        qWarning() << "Caught request to perform update with non-existant firmware:" << legacy->firmwarePath();
        return false;
    }
    const std::optional<int> key = targetKey(legacy->componentVersions());
    if (!key) return false;

    busy_ = 1;
    // A pod with no known software version is taken as a default Version, which gets whatever
    // level the table gives it.
    const Version from = controlPod.softwareVersion.value_or(Version{});
    const Version to = legacy->componentVersions().value(*key);
    // A change to a lower settings-record level loses the user's settings
    // unless the pod stores its record first; such an update stops before
    // the firmware is put. Any other change goes on whatever the store says.
    const bool needed = settingsStoreNeeded(versionTable_, from, to);
    const QString firmwarePath = legacy->firmwarePath();
    const QString serialNumber = controlPod.serialNumber;
    // Everything is captured by value because carryOn may run after startUpdate has returned and
    // its locals are gone.
    const auto carryOn = [this, needed, to, firmwarePath, serialNumber, location, progress, onDone,
                          onFailure](bool stored) {
        // When no store was needed, stored is ignored, so a declined or failed store still goes on
        // to put the firmware.
        if (needed && !stored) {
            qWarning("could not store the user settings record for %s; the control pod is not changed",
                     qPrintable(toString(to)));
            busy_ = 0;
            onFailure();
            return;
        }
        putFirmware(firmwarePath, serialNumber, location, progress, onDone, onFailure);
    };
    settingsStorer_.start(versionTable_, from, to, serialNumber, location,
                          std::shared_ptr<IComponentRelocator>(relocator_), carryOn, [carryOn] { carryOn(false); });
    return true;
}

void ZephonHcuDetectorUpdater::putFirmware(const QString& firmwarePath, const QString& serialNumber,
                                           const QString& location,
                                           const std::function<void(unsigned char)>& progress,
                                           const std::function<void(const QString&)>& onDone,
                                           const std::function<void()>& onFailure) {
    // The file map holds one entry, the control-pod firmware at firmwarePath.
    bootloaderFilePutter_.start(
        std::shared_ptr<IComponentRelocator>(relocator_),
        {{vesk::quorvel::FileId::CONTROL_POD_FIRMWARE, firmwarePath}}, serialNumber, location,
        [this, onDone](const QString& newLocation) {
            busy_ = 0;
            onDone(newLocation);
        },
        [progress](vesk::v2::RangedInteger<unsigned char, 0, 100> percent) { progress(percent.value()); },
        [this, onFailure] {
            busy_ = 0;
            onFailure();
        },
        true);
}

}  // namespace kelo
