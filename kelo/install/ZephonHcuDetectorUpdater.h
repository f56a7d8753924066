#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "kelo/core/ComponentVersionMap.h"
#include "kelo/core/VersionRange.h"
#include "kelo/install/HcuBootloaderFilePutter.h"
#include "kelo/install/UserSettingsRecordStorer.h"
#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

class IComponentRelocator;
class ISystemUpdate;
struct HcuComponentIdentity;

// Updates the single-processor control pod of an older detector: has the
// pod store its user-settings record when the version change needs it, then
// puts the firmware file of a LegacySystemUpdate through the pod's
// bootloader and restarts the pod into its application.
//
// A legacy update names its target among two candidate versions, under the
// component keys 0 and 1; a candidate is usable when present and not 0.0.0,
// and exactly one must be.
//
// It is the worker of LegacyZephonHcuDetectorUpdater, which no configurator
// of this build registers, so nothing in the program runs it.
class ZephonHcuDetectorUpdater {
public:
    using VersionTable = UserSettingsRecordVersionTable;

    static constexpr int RELOCATION_RETRIES = 30;
    static constexpr int RELOCATION_INTERVAL_MS = 1000;

    ZephonHcuDetectorUpdater(vesk::zephon::ProductTypeId bootloaderProductType,
                             vesk::zephon::ProductTypeId applicationProductType, VersionTable versionTable,
                             std::int64_t firstPacketTimeoutMs);
    ZephonHcuDetectorUpdater(const ZephonHcuDetectorUpdater&) = delete;
    ZephonHcuDetectorUpdater& operator=(const ZephonHcuDetectorUpdater&) = delete;

    // The key (0 or 1) of the one usable candidate; empty, with a warning,
    // when neither or both are usable.
    static std::optional<int> targetKey(const ComponentVersionMap& candidates);

    // True when the update was started; then exactly one of onDone (with the
    // pod's new location) and onFailure follows, never from inside this
    // call's own checks. False, having started nothing and called nothing,
    // for an update of another kind, a firmware file that does not exist or
    // no single target. Empty callbacks throw std::invalid_argument.
    bool startUpdate(const HcuComponentIdentity& controlPod, const QString& location, const ISystemUpdate& update,
                     const std::function<void(unsigned char)>& progress,
                     const std::function<void(const QString&)>& onDone, const std::function<void()>& onFailure);

private:
    void putFirmware(const QString& firmwarePath, const QString& serialNumber, const QString& location,
                     const std::function<void(unsigned char)>& progress,
                     const std::function<void(const QString&)>& onDone, const std::function<void()>& onFailure);

    // 1 from an accepted start until its end has been reported
    int busy_ = 0;
    VersionTable versionTable_;
    std::shared_ptr<IComponentRelocator> relocator_;
    HcuBootloaderFilePutter bootloaderFilePutter_;
    UserSettingsRecordStorer settingsStorer_;
};

}  // namespace kelo
