#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "kelo/core/Version.h"
#include "kelo/install/DeviceStepQueue.h"
#include "kelo/services/IComponentRelocator.h"
#include "vesk/RangedInteger.h"
#include "vesk/zephon/ProductTypeId.h"

namespace vesk::zephon {
class ControlCentre;
}  // namespace vesk::zephon

namespace kelo {

class FirmwareUpgradeIndicator;
class OperatorUserLoginAgent;
class SoftwareVersionGetter;
class TalvikComponentUpdate;
class TalvikFilePutter;
class UpgradeableComponentValidityGetter;
struct TalvikComponentIdentity;

// Updates the Talvik sub-system behind a control pod and checks that the
// update took:
//
//   mark the upgrade on the module (a refused mark is only logged)
//   -> put both images, reset the module and find it again (TalvikFilePutter)
//   -> read the software version and compare it with the update's
//   -> log in again as OPERATOR
//   -> read the upgradeable-component validity
//   -> clear the upgrade mark, report the outcome
//
// Progress, 0 to 100: CPUAPP transfer 0..50, CPUNET transfer 50..75, the
// putter's waiting ramps 75..97, then 97, 98 (version), 98, 99 (login),
// 99, 100 (validity).
//
// A step machine on DeviceStepQueue. Each step that talks to the module
// opens its own connection to the current location, which the 10 ms ticks
// pump until the next step replaces or releases it. The caller learns the
// outcome while the mark is still being cleared; the clearing finishes on
// its own afterwards.
class TalvikComponentUpdater {
public:
    using Progress = vesk::v2::RangedInteger<unsigned char, 0, 100>;

    static constexpr int PROGRESS_PAUSE_MS = 1000;

    TalvikComponentUpdater(vesk::zephon::ProductTypeId productType, std::uint8_t subType,
                           std::shared_ptr<IComponentRelocator> relocator);
    // Finds the module again with an IndirectConnectionComponentRelocator.
    TalvikComponentUpdater(vesk::zephon::ProductTypeId productType, std::uint8_t subType);
    // An update in progress is abandoned without a callback.
    ~TalvikComponentUpdater();
    TalvikComponentUpdater(const TalvikComponentUpdater&) = delete;
    TalvikComponentUpdater& operator=(const TalvikComponentUpdater&) = delete;

    // done follows exactly once: true when the module runs the update's
    // version and reports every component of its mask valid. An empty
    // CPUAPP or CPUNET image ends it at once with false, before anything is
    // sent. The module is addressed as locationPrefix + location (the tunnel
    // to the module behind the control pod at location). Only the identity's
    // serial number is used. Empty callbacks throw std::invalid_argument.
    //
    // Callers start one update at a time, after the previous one reported.
    // A start while the previous run still clears its mark begins once that
    // clearing has ended.
    void startUpdate(const TalvikComponentIdentity& identity, const QString& location,
                     const TalvikComponentUpdate& update, const std::function<void(Progress)>& progress,
                     const std::function<void(bool)>& done, const QString& locationPrefix);

    // True while a run that has reported still clears its mark on the module.
    bool isClearingMark() const { return clearing_; }

private:
    enum class Step : std::uint8_t {
        PUT_IMAGES,        // the mark has answered: put, reset, find the module again
        READ_VERSION,      // the putter found the module
        CHECK_VERSION,     // the version arrived: compare it, log in again
        READ_VALIDITY,     // logged in
        CHECK_VALIDITY,    // the validity arrived
        FAIL,
        SUCCEED,
        END_MARK_CLEARING, // the clearing of the mark has answered
    };

    void runStep(Step step);
    // Connects to the module and marks the upgrade on it; the run fails
    // when no connection can be made.
    void indicateUpgrade();
    void putImages();
    void readVersion();
    void checkVersionAndLogIn();
    void readValidity();
    void checkValidity();
    // Clears the mark and reports; the clearing goes on after the report.
    void finish(bool succeeded);
    // False when no connection could be made for the clearing.
    bool clearUpgradeMark();
    void endMarkClearing();
    // The indicator's callbacks: a refusal is logged and the run goes on.
    void startIndicator(bool on, Step next);
    // Logs the warning and fails the step.
    std::function<void()> stepFailure(const char* warning);
    void report(bool succeeded);
    // Two values, each followed by the pause, while the event loop runs;
    // false when the run ended or the updater went meanwhile.
    bool reportWithPauses(int first, int second);
    void reportProgress(double percent);

    QString location_;
    vesk::zephon::ProductTypeId productType_;
    std::uint8_t subType_;
    std::shared_ptr<IComponentRelocator> relocator_;
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
    std::unique_ptr<OperatorUserLoginAgent> loginAgent_;
    std::unique_ptr<SoftwareVersionGetter> versionGetter_;
    std::unique_ptr<UpgradeableComponentValidityGetter> validityGetter_;
    std::unique_ptr<TalvikFilePutter> filePutter_;
    std::unique_ptr<FirmwareUpgradeIndicator> upgradeIndicator_;
    Version receivedVersion_;
    bool validityComplete_ = false;
    std::uint32_t validFlags_ = 0;
    std::uint32_t validMask_ = 0;

    // what the running update was given
    QString serialNumber_;
    QString cpuAppPath_;
    QString cpuNetPath_;
    Version expectedVersion_;
    std::function<void(Progress)> progress_;
    std::function<void(bool)> done_;
    // true from an accepted start until done_ has been called
    bool reporting_ = false;
    // true while the mark is being cleared after the report
    bool clearing_ = false;
    // a start came while clearing_; it begins when the clearing ends
    bool startAfterClearing_ = false;

    // Last, so that it goes first.
    DeviceStepQueue<Step> steps_;
};

}  // namespace kelo
