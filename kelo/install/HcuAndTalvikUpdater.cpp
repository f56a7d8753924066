#include "kelo/install/HcuAndTalvikUpdater.h"

#include <QDebug>
#include <QFileInfo>

#include "kelo/catalogue/HcuAndTalvikSystemUpdate.h"
#include "kelo/core/ComponentVersionMap.h"
#include "kelo/device/TunnelLocation.h"
#include "kelo/install/EventLoopWait.h"
#include "kelo/install/ExchangeTimings.h"
#include "kelo/install/UpdatePlan.h"
#include "kelo/services/DetectorIdentifier.h"
#include "kelo/services/DirectConnectionComponentRelocator.h"

namespace kelo {

namespace {

constexpr int RELOCATION_RETRIES = 30;
constexpr int RELOCATION_INTERVAL_MS = 250;

std::unique_ptr<HcuAndTalvikSystemIdentity> plainCopy(const HcuAndTalvikSystemIdentity& identity) {
    return std::make_unique<HcuAndTalvikSystemIdentity>(identity.talvik, identity.hcu, identity.systemType);
}

std::int64_t fileSize(const QString& fileName) { return QFileInfo(fileName).size(); }

}  // namespace

HcuAndTalvikUpdater::HcuAndTalvikUpdater(vesk::zephon::ProductTypeId bootloaderProductType,
                                         vesk::zephon::ProductTypeId applicationProductType,
                                         std::uint8_t talvikSubType, FileListBuilder fileListBuilder,
                                         std::shared_ptr<DetectorIdentifier> identifier, VersionTable versionTable)
    : versionTable_(std::move(versionTable)),
      bootloaderProductType_(bootloaderProductType),
      applicationProductType_(applicationProductType),
      controlCentre_(std::make_shared<vesk::zephon::ControlCentre>()),
      fileListBuilder_(std::move(fileListBuilder)),
      talvikUpdater_(vesk::zephon::ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, talvikSubType),
      upgradeIndicator_(controlCentre_, UPGRADE_INDICATOR_EXCHANGE.attempts, UPGRADE_INDICATOR_EXCHANGE.firstTimeoutMs,
                        UPGRADE_INDICATOR_EXCHANGE.resendTimeoutMs),
      bootloaderFilePutter_(static_cast<std::uint16_t>(bootloaderProductType),
                            static_cast<std::uint16_t>(applicationProductType), FIRST_PACKET_TIMEOUT_MS),
      loginAgent_(*controlCentre_),
      resetToBootloaderRequester_(controlCentre_, RESET_EXCHANGE.attempts, RESET_EXCHANGE.firstTimeoutMs,
                                  RESET_EXCHANGE.resendTimeoutMs),
      resetToApplicationRequester_(controlCentre_, RESET_EXCHANGE.attempts, RESET_EXCHANGE.firstTimeoutMs,
                                   RESET_EXCHANGE.resendTimeoutMs),
      validityGetter_(controlCentre_, VALIDITY_EXCHANGE.attempts, VALIDITY_EXCHANGE.firstTimeoutMs,
                      VALIDITY_EXCHANGE.resendTimeoutMs, VALIDITY_POLLS, VALIDITY_POLL_INTERVAL_MS),
      settingsStorer_(static_cast<std::uint16_t>(bootloaderProductType),
                      static_cast<std::uint16_t>(applicationProductType)),
      relocator_(std::make_shared<DirectConnectionComponentRelocator>(RELOCATION_RETRIES, RELOCATION_INTERVAL_MS, 0)),
      identifier_(std::move(identifier)),
      finishUpProgress_([this](Percent percent) { emit updateProgress(true, percent.value()); }),
      steps_(controlCentre_, [this](Step step) { runStep(step); }, AttachedConnection::FailureLog::SILENT,
             POLL_MS) {}

HcuAndTalvikUpdater::~HcuAndTalvikUpdater() = default;

bool HcuAndTalvikUpdater::startUpdate(const ISystemIdentity& identity, const QString& location,
                                      const ISystemUpdate& update) {
    // One installation at a time: the component objects serve one run.
    if (running_) {
        qDebug("Attempt to start while busy");
        return false;
    }
    const auto* combined = dynamic_cast<const HcuAndTalvikSystemIdentity*>(&identity);
    if (combined == nullptr) {
        qCritical("Unexpected identity");
        return false;
    }
    running_ = true;
    identity_ = plainCopy(*combined);
    update_ = &update;
    location_ = location;
    serialNumber_ = identity.serialNumber();
    talvikStarted_ = false;
    controlPodStarted_ = false;
    indicationShown_ = false;
    podInApplication_ = false;
    plan_.clear();

    // find the pod again: where it answers now tells which plan to follow
    steps_.begin();
    relocator_->relocate(location, serialNumber_,
                         steps_.forThisRun([this](vesk::zephon::ProductTypeId productType, const QString& newLocation) {
                             location_ = newLocation;
                             foundProductType_ = productType;
                             podInApplication_ = productType != bootloaderProductType_;
                             steps_.push(Step::BEGIN_PLAN);
                         }),
                         steps_.pushLater(Step::FAIL));
    steps_.startTicks(StepPhase::WAITING);
    return true;
}

void HcuAndTalvikUpdater::storeUserSettings(const QString& serialNumber, const Version& newVersion,
                                            const std::function<void(bool)>& done,
                                            const std::function<void()>& onFailure) {
    if (!identity_ || !identity_->hcu.softwareVersion) {
        onFailure();
        return;
    }
    settingsStorer_.start(versionTable_, *identity_->hcu.softwareVersion, newVersion, serialNumber, location_,
                          std::shared_ptr<IComponentRelocator>(relocator_), done, onFailure);
}

// --- the plan ---

void HcuAndTalvikUpdater::runStep(Step step) {
    switch (step) {
    case Step::BEGIN_PLAN:
        beginPlanWherePodWasFound();
        break;
    case Step::NEXT:
        continueWithPlan();
        break;
    case Step::WAIT_FOR_TALVIK_MARK:
        waitForTalvikMarkCleared();
        break;
    case Step::FAIL:
        failInstallation();
        break;
    case Step::FAIL_AFTER_CLEARING:
        finish(UpdaterStatus::FAILURE);
        break;
    case Step::SUCCEED:
        finish(UpdaterStatus::SUCCESS);
        break;
    }
}

// The run of the operation that has ended well ends first: its timers, its
// connection and whatever it still reports. The steps that follow at once
// (a wait, the ramp, opening a connection) run without ticks.

void HcuAndTalvikUpdater::beginPlanWherePodWasFound() {
    steps_.end();
    if (foundProductType_ == bootloaderProductType_) {
        qDebug("IN BOOTLOADER, PERFORMING BOOTLOADER UPDATE");
        beginPlan(UpdatePath::FROM_BOOTLOADER);
        return;
    }
    qDebug("IN APPLICATION, PERFORMING APPLICATION UPDATE");
    beginPlan(UpdatePath::FROM_APPLICATION);
}

void HcuAndTalvikUpdater::continueWithPlan() {
    steps_.end();
    runNextStep();
}

void HcuAndTalvikUpdater::beginPlan(UpdatePath path) {
    const auto* update = dynamic_cast<const HcuAndTalvikSystemUpdate*>(update_);
    if (update == nullptr) {
        qCritical("Unexpected system update");
        failInstallation();
        return;
    }
    path_ = path;
    fileListBuilder_(fileList_, *update_);
    controlPodBytes_ = fileSize(update->controlPodImage().fileName());
    talvikBytes_ = fileSize(update->talvikUpdate().cpuAppImage().fileName()) +
                   fileSize(update->talvikUpdate().cpuNetImage().fileName());
    const std::vector<PlannedStep> plan = updatePlan(path, settingsStoreNeededNow());
    plan_.assign(plan.begin(), plan.end());
    if (path == UpdatePath::FROM_APPLICATION) emit updateProgress(false, 0);
    runNextStep();
}

void HcuAndTalvikUpdater::runNextStep() {
    if (plan_.empty()) {
        // Every plan ends with the validity check, which finishes the
        // installation; an empty plan would be a fault of this file.
        failInstallation();
        return;
    }
    const PlannedStep planned = plan_.front();
    plan_.pop_front();
    if (planned.debugText != nullptr) qDebug("%s", planned.debugText);
    runPlannedStep(planned);
}

void HcuAndTalvikUpdater::runPlannedStep(const PlannedStep& planned) {
    switch (planned.step) {
    case UpdateStep::INDICATE_UPGRADE: indicateUpgrade(true); break;
    case UpdateStep::UPDATE_TALVIK: updateTalvik(); break;
    case UpdateStep::STORE_SETTINGS: storeSettings(); break;
    case UpdateStep::TRANSFER_CONTROL_POD: transferControlPod(); break;
    case UpdateStep::LOG_IN: logIn(); break;
    case UpdateStep::RESET_TO_APPLICATION: resetToApplication(); break;
    case UpdateStep::WAIT_FOR_RESTART: waitForRestart(); break;
    case UpdateStep::RELOCATE: relocate(); break;
    case UpdateStep::READ_VALIDITY: readValidity(); break;
    case UpdateStep::PLAY_FINAL_RAMP: playFinalRamp(); break;
    case UpdateStep::OPEN_CONNECTION: openConnection(); break;
    case UpdateStep::CHECK_VALIDITY: checkValidity(); break;
    }
}

int HcuAndTalvikUpdater::chainProgress(int percent) const {
    if (path_ == UpdatePath::FROM_APPLICATION) {
        return applicationPathProgress(controlPodStarted_, percent, talvikBytes_, controlPodBytes_);
    }
    return bootloaderPathProgress(talvikStarted_, percent);
}

std::function<void(HcuAndTalvikUpdater::Percent)> HcuAndTalvikUpdater::progressOfOperation() {
    return steps_.forThisRun([this](Percent percent) { emit updateProgress(true, chainProgress(percent.value())); });
}

// --- the steps ---

void HcuAndTalvikUpdater::indicateUpgrade(bool on) {
    if (on) {
        // A detector that cannot show the indication is updated all the same.
        startOverOwnConnection(
            [this](const std::function<void()>& done, const std::function<void()>&) {
                indicationShown_ = true;
                upgradeIndicator_.start(true, done, steps_.forThisRun([done] {
                    qWarning("could not indicate upgrade, continuing anyway");
                    done();
                }));
            },
            Step::NEXT);
        return;
    }
    // Off at the end, over the connection the validity check has just
    // opened in this run: a second open could only fail an installation
    // that is already confirmed.
    clearIndicationAndLogOut(steps_.pushLater(Step::SUCCEED));
    steps_.startTicks();
}

void HcuAndTalvikUpdater::clearIndicationAndLogOut(const std::function<void()>& done) {
    // The indication is cleared and the operator logged out, and done
    // follows only once both have answered; neither changes the outcome.
    indicationShown_ = false;
    auto remaining = std::make_shared<int>(2);
    const std::function<void()> oneEnded = steps_.forThisRun([remaining, done] {
        if (--*remaining == 0) done();
    });
    upgradeIndicator_.start(false, oneEnded, steps_.forThisRun([oneEnded] {
        qWarning("could not indicate upgrade, continuing anyway");
        oneEnded();
    }));
    loginAgent_.startLogout(oneEnded, steps_.forThisRun([oneEnded] {
        qWarning("could not log out after the update");
        oneEnded();
    }));
}

void HcuAndTalvikUpdater::failInstallation() {
    // A pod left in its application with the upgrade indication on keeps
    // its upgrade screen, with the operator logged in, until it is
    // power-cycled. One attempt to clear both; whatever it meets, the
    // installation has failed.
    if (!indicationShown_ || !podInApplication_) {
        finish(UpdaterStatus::FAILURE);
        return;
    }
    indicationShown_ = false;
    steps_.begin();
    if (!steps_.openConnection(location_)) {
        qWarning("could not establish connection to remove indicate upgrade screen");
        finish(UpdaterStatus::FAILURE);
        return;
    }
    clearIndicationAndLogOut(steps_.pushLater(Step::FAIL_AFTER_CLEARING));
    steps_.startTicks();
}

void HcuAndTalvikUpdater::updateTalvik() {
    if (!identity_->talvik) {
        // identified without its Talvik part: ask again, without the record file
        const std::unique_ptr<ISystemIdentity> found = identifier_->identify(location_);
        const auto* combined = dynamic_cast<const HcuAndTalvikSystemIdentity*>(found.get());
        if (combined == nullptr || !combined->talvik) {
            failInstallation();
            return;
        }
        identity_ = plainCopy(*combined);
    }
    const auto& update = static_cast<const HcuAndTalvikSystemUpdate&>(*update_);
    if (path_ == UpdatePath::FROM_BOOTLOADER) talvikStarted_ = true;
    steps_.begin();
    talvikUpdater_.startUpdate(*identity_->talvik, location_, update.talvikUpdate(), progressOfOperation(),
                               steps_.forThisRun([this](bool updated) {
                                   steps_.push(updated ? Step::WAIT_FOR_TALVIK_MARK : Step::FAIL);
                               }),
                               QString::fromLatin1(TALVIK_TUNNEL_PREFIX));
    steps_.startTicks(StepPhase::WAITING);
}

void HcuAndTalvikUpdater::waitForTalvikMarkCleared() {
    // The Talvik sub-system reports while its upgrade mark is still being
    // cleared through the pod; the next steps restart the pod, which would
    // cut the clearing short and leave the mark shown.
    // It is asked again on each tick of the steps until the clearing ends.
    if (!talvikUpdater_.isClearingMark()) {
        continueWithPlan();
        return;
    }
    steps_.push(Step::WAIT_FOR_TALVIK_MARK);
}

Version HcuAndTalvikUpdater::newControlPodVersion() const {
    return update_->componentVersions().value(ComponentKey::ControlPod, Version{});
}

bool HcuAndTalvikUpdater::settingsStoreNeededNow() const {
    const std::optional<Version>& running = identity_->hcu.softwareVersion;
    return running && settingsStoreNeeded(versionTable_, *running, newControlPodVersion());
}

void HcuAndTalvikUpdater::storeSettings() {
    steps_.begin();
    if (!steps_.openConnection(location_)) {
        failInstallation();
        return;
    }
    const Version newVersion = newControlPodVersion();
    // A change to a lower settings-record level loses the user's settings
    // unless the pod stores its record first; such an installation stops
    // here, before any component is changed (the plan puts this step first
    // then). Any other change goes on whatever the store reports.
    const bool needed = settingsStoreNeededNow();
    const auto refuse = [this, newVersion] {
        qWarning("could not store the user settings record for %s; the control pod is not changed",
                 qPrintable(toString(newVersion)));
        steps_.push(Step::FAIL);
    };
    storeUserSettings(serialNumber_, newVersion, steps_.forThisRun([this, needed, refuse](bool stored) {
                          if (needed && !stored) {
                              refuse();
                              return;
                          }
                          steps_.push(Step::NEXT);
                      }),
                      steps_.forThisRun([this, needed, refuse] {
                          if (needed) {
                              refuse();
                              return;
                          }
                          steps_.push(Step::NEXT);
                      }));
    // the settings storer drives a connection of its own
    steps_.startTicks(StepPhase::WAITING);
}

void HcuAndTalvikUpdater::transferControlPod() {
    if (path_ == UpdatePath::FROM_APPLICATION) controlPodStarted_ = true;
    // in its bootloader, or on its way there or back, until the putter has found it again
    podInApplication_ = false;
    steps_.begin();
    bootloaderFilePutter_.start(std::shared_ptr<IComponentRelocator>(relocator_), fileList_, serialNumber_, location_,
                                steps_.forThisRun([this](const QString& newLocation) {
                                    location_ = newLocation;
                                    podInApplication_ = true;
                                    steps_.push(Step::NEXT);
                                }),
                                progressOfOperation(), steps_.pushLater(Step::FAIL), true);
    steps_.startTicks(StepPhase::WAITING);
}

void HcuAndTalvikUpdater::logIn() {
    startOverOwnConnection(
        [this](const std::function<void()>& done, const std::function<void()>& failed) {
            loginAgent_.start(applicationProductType_, done, failed);
        },
        Step::NEXT);
}

void HcuAndTalvikUpdater::resetToApplication() {
    // restarting until it has been found again
    podInApplication_ = false;
    startOverOwnConnection(
        [this](const std::function<void()>& done, const std::function<void()>& failed) {
            resetToApplicationRequester_.start(done, failed);
        },
        Step::NEXT);
}

void HcuAndTalvikUpdater::waitForRestart() {
    // Looked for at once, a pod that has not left the bus yet would be found
    // at its old place and logged in to while it restarts.
    if (!steps_.pause(POD_RESET_WAIT_MS)) return;
    runNextStep();
}

void HcuAndTalvikUpdater::relocate() {
    steps_.begin();
    relocator_->relocate(location_, serialNumber_,
                         steps_.forThisRun([this](vesk::zephon::ProductTypeId productType, const QString& newLocation) {
                             location_ = newLocation;
                             podInApplication_ = productType != bootloaderProductType_;
                             steps_.push(Step::NEXT);
                         }),
                         steps_.pushLater(Step::FAIL));
    steps_.startTicks(StepPhase::WAITING);
}

void HcuAndTalvikUpdater::readValidity() {
    startOverOwnConnection(
        [this](const std::function<void()>& done, const std::function<void()>& failed) {
            validityGetter_.start(
                steps_.forThisRun([this, done](bool complete, unsigned int validFlags, unsigned int validMask) {
                    validityComplete_ = complete;
                    validFlags_ = validFlags;
                    validMask_ = validMask;
                    done();
                }),
                failed);
        },
        Step::NEXT);
}

void HcuAndTalvikUpdater::playFinalRamp() {
    for (int value = RAMP_FIRST; value <= RAMP_LAST; ++value) {
        finishUpProgress_(Percent(static_cast<unsigned char>(value)));
        if (!steps_.pause(RAMP_STEP_MS)) return;
    }
    runNextStep();
}

void HcuAndTalvikUpdater::openConnection() {
    // the connection of the steps that follow at once
    if (!steps_.openConnection(location_)) {
        failInstallation();
        return;
    }
    runNextStep();
}

void HcuAndTalvikUpdater::checkValidity() {
    if (!detectorValidityConfirmed(validityComplete_, validFlags_, validMask_)) {
        resetToBootloaderAndFail();
        return;
    }
    steps_.begin();
    if (!steps_.openConnection(location_)) {
        qWarning("could not establish connection to remove indicate upgrade screen");
        finish(UpdaterStatus::SUCCESS);
        return;
    }
    indicateUpgrade(false);
}

void HcuAndTalvikUpdater::resetToBootloaderAndFail() {
    // In its bootloader the pod waits for the next installation, which then
    // takes the bootloader path; this installation fails either way.
    startOverOwnConnection(
        [this](const std::function<void()>& done, const std::function<void()>& failed) {
            resetToBootloaderRequester_.start(
                steps_.forThisRun([this, done] {
                    podInApplication_ = false;
                    done();
                }),
                steps_.forThisRun([failed] {
                    qWarning("could not reset to bootloader after validity check");
                    failed();
                }));
        },
        Step::FAIL);
}

// --- the operations' runs ---

void HcuAndTalvikUpdater::startOverOwnConnection(const StepStarter& start, Step next) {
    steps_.begin();
    if (!steps_.openConnection(location_)) {
        failInstallation();
        return;
    }
    start(steps_.pushLater(next), steps_.pushLater(Step::FAIL));
    steps_.startTicks();
}

void HcuAndTalvikUpdater::finish(UpdaterStatus status) {
    // Whatever is still under way belongs to this installation alone.
    steps_.end();
    plan_.clear();
    talvikStarted_ = false;
    controlPodStarted_ = false;
    running_ = false;
    emit updateProgress(false, 100);
    emit finished(status);
}

}  // namespace kelo
