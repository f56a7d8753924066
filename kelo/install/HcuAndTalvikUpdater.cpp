#include "kelo/install/HcuAndTalvikUpdater.h"

#include <QDebug>
#include <QFileInfo>

#include "kelo/catalogue/HcuAndTalvikSystemUpdate.h"
#include "kelo/core/ComponentVersionMap.h"
#include "kelo/core/TimeBase.h"
#include "kelo/device/TunnelLocation.h"
#include "kelo/device/ZephonConnection.h"
#include "kelo/install/EventLoopWait.h"
#include "kelo/install/UpdatePlan.h"
#include "kelo/services/DetectorIdentifier.h"
#include "kelo/services/DirectConnectionComponentRelocator.h"

namespace kelo {

namespace {

constexpr int INDICATOR_ATTEMPTS = 5;
constexpr std::int64_t INDICATOR_FIRST_TIMEOUT_MS = 3000;
constexpr std::int64_t INDICATOR_RESEND_TIMEOUT_MS = 1000;
// A reset is sent once: the pod often restarts before it can answer.
constexpr int RESET_ATTEMPTS = 1;
constexpr std::int64_t RESET_TIMEOUT_MS = 1000;
constexpr int VALIDITY_ATTEMPTS = 10;
constexpr std::int64_t VALIDITY_TIMEOUT_MS = 1000;
constexpr std::uint32_t VALIDITY_POLLS = 45;
constexpr std::int64_t VALIDITY_POLL_INTERVAL_MS = 1000;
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
      upgradeIndicator_(controlCentre_, INDICATOR_ATTEMPTS, INDICATOR_FIRST_TIMEOUT_MS, INDICATOR_RESEND_TIMEOUT_MS),
      bootloaderFilePutter_(static_cast<std::uint16_t>(bootloaderProductType),
                            static_cast<std::uint16_t>(applicationProductType), FIRST_PACKET_TIMEOUT_MS),
      loginAgent_(*controlCentre_),
      resetToBootloaderRequester_(controlCentre_, RESET_ATTEMPTS, RESET_TIMEOUT_MS, RESET_TIMEOUT_MS),
      resetToApplicationRequester_(controlCentre_, RESET_ATTEMPTS, RESET_TIMEOUT_MS, RESET_TIMEOUT_MS),
      validityGetter_(controlCentre_, VALIDITY_ATTEMPTS, VALIDITY_TIMEOUT_MS, VALIDITY_TIMEOUT_MS, VALIDITY_POLLS,
                      VALIDITY_POLL_INTERVAL_MS),
      settingsStorer_(static_cast<std::uint16_t>(bootloaderProductType),
                      static_cast<std::uint16_t>(applicationProductType)),
      relocator_(std::make_shared<DirectConnectionComponentRelocator>(RELOCATION_RETRIES, RELOCATION_INTERVAL_MS, 0)),
      identifier_(std::move(identifier)),
      poll_([this] {
          if (connection_) connection_->process();
      }),
      finishUpProgress_([this](Percent percent) { emit updateProgress(true, percent.value()); }),
      onFailure_([this] { failInstallation(); }) {
    pollTimer_.setInterval(TimeBase::ms(POLL_MS));
    pumpTimer_.setInterval(TimeBase::ms(PUMP_MS));
}

HcuAndTalvikUpdater::~HcuAndTalvikUpdater() {
    stopPolling();
    relocator_.reset();
}

bool HcuAndTalvikUpdater::startUpdate(const ISystemIdentity& identity, const QString& location,
                                      const ISystemUpdate& update) {
    // One installation at a time: the component objects serve one run.
    if (running_) {
        qDebug("Attempt to start while busy");
        return false;
    }
    eventQueue_.clear();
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
    const std::uint64_t step = beginStep();
    relocator_->relocate(
        location, serialNumber_,
        [this, step](vesk::zephon::ProductTypeId productType, const QString& newLocation) {
            if (step != step_) return;
            location_ = newLocation;
            foundProductType_ = productType;
            podInApplication_ = productType != bootloaderProductType_;
            pushEvent(step, true);
        },
        [this, step] { pushEvent(step, false); });
    waitForEvent([this] {
        if (foundProductType_ == bootloaderProductType_) {
            qDebug("IN BOOTLOADER, PERFORMING BOOTLOADER UPDATE");
            beginPlan(UpdatePath::FROM_BOOTLOADER);
            return;
        }
        qDebug("IN APPLICATION, PERFORMING APPLICATION UPDATE");
        beginPlan(UpdatePath::FROM_APPLICATION);
    });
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

void HcuAndTalvikUpdater::beginPlan(UpdatePath path) {
    const auto* update = dynamic_cast<const HcuAndTalvikSystemUpdate*>(update_);
    if (update == nullptr) {
        qCritical("Unexpected system update");
        onFailure_();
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
        onFailure_();
        return;
    }
    const PlannedStep planned = plan_.front();
    plan_.pop_front();
    if (planned.debugText != nullptr) qDebug("%s", planned.debugText);
    runStep(planned);
}

void HcuAndTalvikUpdater::runStep(const PlannedStep& planned) {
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

std::function<void(HcuAndTalvikUpdater::Percent)> HcuAndTalvikUpdater::progressOfStep(std::uint64_t step) {
    return [this, step](Percent percent) {
        if (step != step_) return;
        emit updateProgress(true, chainProgress(percent.value()));
    };
}

// --- the steps ---

void HcuAndTalvikUpdater::indicateUpgrade(bool on) {
    if (on) {
        // A detector that cannot show the indication is updated all the same.
        startOverOwnConnection(
            [this](const std::function<void()>& done, const std::function<void()>&) {
                indicationShown_ = true;
                upgradeIndicator_.start(true, done, [done] {
                    qWarning("could not indicate upgrade, continuing anyway");
                    done();
                });
            },
            [this] { runNextStep(); });
        return;
    }
    // Off at the end, over the connection the validity check has just
    // opened: a second open could only fail an installation that is already
    // confirmed.
    startOverOpenConnection(
        [this](const std::function<void()>& done, const std::function<void()>&) { clearIndicationAndLogOut(done); },
        [this] { finish(UpdaterStatus::SUCCESS); });
}

void HcuAndTalvikUpdater::clearIndicationAndLogOut(const std::function<void()>& done) {
    // The indication is cleared and the operator logged out, and done
    // follows only once both have answered; neither changes the outcome.
    indicationShown_ = false;
    auto remaining = std::make_shared<int>(2);
    const std::function<void()> oneEnded = [remaining, done] {
        if (--*remaining == 0) done();
    };
    upgradeIndicator_.start(false, oneEnded, [oneEnded] {
        qWarning("could not indicate upgrade, continuing anyway");
        oneEnded();
    });
    loginAgent_.startLogout(oneEnded, [oneEnded] {
        qWarning("could not log out after the update");
        oneEnded();
    });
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
    if (!connectToDetector(location_)) {
        qWarning("could not establish connection to remove indicate upgrade screen");
        finish(UpdaterStatus::FAILURE);
        return;
    }
    const std::uint64_t step = beginStep();
    clearIndicationAndLogOut([this, step] { pushEvent(step, true); });
    const std::function<void()> failed = [this] { finish(UpdaterStatus::FAILURE); };
    startEventPolling(poll_, failed, failed);
}

void HcuAndTalvikUpdater::updateTalvik() {
    if (!identity_->talvik) {
        // identified without its Talvik part: ask again, without the record file
        const std::unique_ptr<ISystemIdentity> found = identifier_->identify(location_);
        const auto* combined = dynamic_cast<const HcuAndTalvikSystemIdentity*>(found.get());
        if (combined == nullptr || !combined->talvik) {
            onFailure_();
            return;
        }
        identity_ = plainCopy(*combined);
    }
    const auto& update = static_cast<const HcuAndTalvikSystemUpdate&>(*update_);
    if (path_ == UpdatePath::FROM_BOOTLOADER) talvikStarted_ = true;
    const std::uint64_t step = beginStep();
    talvikUpdater_.startUpdate(*identity_->talvik, location_, update.talvikUpdate(), progressOfStep(step),
                               [this, step](bool updated) { pushEvent(step, updated); },
                               QString::fromLatin1(TALVIK_TUNNEL_PREFIX));
    waitForEvent([this] { afterTalvikMarkCleared(); });
}

void HcuAndTalvikUpdater::afterTalvikMarkCleared() {
    // The Talvik sub-system reports while its upgrade mark is still being
    // cleared through the pod; the next steps restart the pod, which would
    // cut the clearing short and leave the mark shown.
    if (!talvikUpdater_.isClearingMark()) {
        runNextStep();
        return;
    }
    const std::uint64_t step = beginStep();
    startEventPolling(
        [this, step] {
            if (eventQueue_.empty() && !talvikUpdater_.isClearingMark()) pushEvent(step, true);
        },
        [this] { runNextStep(); }, onFailure_);
}

Version HcuAndTalvikUpdater::newControlPodVersion() const {
    return update_->componentVersions().value(ComponentKey::ControlPod, Version{});
}

bool HcuAndTalvikUpdater::settingsStoreNeededNow() const {
    const std::optional<Version>& running = identity_->hcu.softwareVersion;
    return running && settingsStoreNeeded(versionTable_, *running, newControlPodVersion());
}

void HcuAndTalvikUpdater::storeSettings() {
    if (!connectToDetector(location_)) {
        onFailure_();
        return;
    }
    const Version newVersion = newControlPodVersion();
    // A change to a lower settings-record level loses the user's settings
    // unless the pod stores its record first; such an installation stops
    // here, before any component is changed (the plan puts this step first
    // then). Any other change goes on whatever the store reports.
    const bool needed = settingsStoreNeededNow();
    const std::uint64_t step = beginStep();
    const auto refuse = [this, step, newVersion] {
        if (step != step_) return;
        qWarning("could not store the user settings record for %s; the control pod is not changed",
                 qPrintable(toString(newVersion)));
        pushEvent(step, false);
    };
    storeUserSettings(
        serialNumber_, newVersion,
        [this, step, needed, refuse](bool stored) {
            if (needed && !stored) {
                refuse();
                return;
            }
            pushEvent(step, true);
        },
        [this, step, needed, refuse] {
            if (needed) {
                refuse();
                return;
            }
            pushEvent(step, true);
        });
    waitForEvent([this] { runNextStep(); });
}

void HcuAndTalvikUpdater::transferControlPod() {
    if (path_ == UpdatePath::FROM_APPLICATION) controlPodStarted_ = true;
    // in its bootloader, or on its way there or back, until the putter has found it again
    podInApplication_ = false;
    const std::uint64_t step = beginStep();
    bootloaderFilePutter_.start(
        std::shared_ptr<IComponentRelocator>(relocator_), fileList_, serialNumber_, location_,
        [this, step](const QString& newLocation) {
            if (step != step_) return;
            location_ = newLocation;
            podInApplication_ = true;
            pushEvent(step, true);
        },
        progressOfStep(step), [this, step] { pushEvent(step, false); }, true);
    waitForEvent([this] { runNextStep(); });
}

void HcuAndTalvikUpdater::logIn() {
    startOverOwnConnection(
        [this](const std::function<void()>& done, const std::function<void()>& failed) {
            loginAgent_.start(applicationProductType_, done, failed);
        },
        [this] { runNextStep(); });
}

void HcuAndTalvikUpdater::resetToApplication() {
    // restarting until it has been found again
    podInApplication_ = false;
    startOverOwnConnection(
        [this](const std::function<void()>& done, const std::function<void()>& failed) {
            resetToApplicationRequester_.start(done, failed);
        },
        [this] { runNextStep(); });
}

void HcuAndTalvikUpdater::waitForRestart() {
    // Looked for at once, a pod that has not left the bus yet would be found
    // at its old place and logged in to while it restarts.
    waitProcessingEvents(RESTART_WAIT_MS);
    runNextStep();
}

void HcuAndTalvikUpdater::relocate() {
    const std::uint64_t step = beginStep();
    relocator_->relocate(
        location_, serialNumber_,
        [this, step](vesk::zephon::ProductTypeId productType, const QString& newLocation) {
            if (step != step_) return;
            location_ = newLocation;
            podInApplication_ = productType != bootloaderProductType_;
            pushEvent(step, true);
        },
        [this, step] { pushEvent(step, false); });
    waitForEvent([this] { runNextStep(); });
}

void HcuAndTalvikUpdater::readValidity() {
    startOverOwnConnection(
        [this](const std::function<void()>& done, const std::function<void()>& failed) {
            validityGetter_.start(
                [this, done](bool complete, unsigned int validFlags, unsigned int validMask) {
                    validityComplete_ = complete;
                    validFlags_ = validFlags;
                    validMask_ = validMask;
                    done();
                },
                failed);
        },
        [this] { runNextStep(); });
}

void HcuAndTalvikUpdater::playFinalRamp() {
    for (int value = RAMP_FIRST; value <= RAMP_LAST; ++value) {
        finishUpProgress_(Percent(static_cast<unsigned char>(value)));
        waitProcessingEvents(RAMP_STEP_MS);
    }
    runNextStep();
}

void HcuAndTalvikUpdater::openConnection() {
    if (!connectToDetector(location_)) {
        onFailure_();
        return;
    }
    runNextStep();
}

void HcuAndTalvikUpdater::checkValidity() {
    if (!validityConfirmed(validityComplete_, validFlags_, validMask_)) {
        resetToBootloaderAndFail();
        return;
    }
    if (!connectToDetector(location_)) {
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
                [this, done] {
                    podInApplication_ = false;
                    done();
                },
                [failed] {
                    qWarning("could not reset to bootloader after validity check");
                    failed();
                });
        },
        onFailure_);
}

// --- events, connection and polling ---

bool HcuAndTalvikUpdater::connectToDetector(const QString& location) {
    if (connection_) connection_->removeControlCentre(controlCentre_);
    connection_ = ZephonConnection::create(location);
    if (!connection_) return false;
    connection_->addControlCentre(controlCentre_);
    return true;
}

std::uint64_t HcuAndTalvikUpdater::beginStep() {
    ++step_;
    eventQueue_.clear();
    return step_;
}

void HcuAndTalvikUpdater::pushEvent(std::uint64_t step, bool done) {
    if (step != step_) return;
    eventQueue_.push_back(done ? 1 : 0);
}

void HcuAndTalvikUpdater::startOverOwnConnection(const StepStarter& start, const std::function<void()>& onEvent) {
    if (!connectToDetector(location_)) {
        onFailure_();
        return;
    }
    startOverOpenConnection(start, onEvent);
}

void HcuAndTalvikUpdater::startOverOpenConnection(const StepStarter& start, const std::function<void()>& onEvent) {
    const std::uint64_t step = beginStep();
    start([this, step] { pushEvent(step, true); }, [this, step] { pushEvent(step, false); });
    waitForEventPolling(poll_, onEvent);
}

void HcuAndTalvikUpdater::waitForEvent(const std::function<void()>& onEvent) {
    startEventPolling(nullptr, onEvent, onFailure_);
}

void HcuAndTalvikUpdater::waitForEventPolling(const std::function<void()>& tick, const std::function<void()>& onEvent) {
    startEventPolling(tick, onEvent, onFailure_);
}

void HcuAndTalvikUpdater::startEventPolling(const std::function<void()>& tick, const std::function<void()>& onEvent,
                                            const std::function<void()>& onFailure) {
    disconnectTimers();
    QObject::connect(&pollTimer_, &QTimer::timeout, this, [this, onEvent, onFailure] {
        if (eventQueue_.empty()) return;
        const char event = eventQueue_.front();
        eventQueue_.pop_front();
        if (event == 0) {
            const std::function<void()> failed = onFailure;
            failed();
            return;
        }
        const std::function<void()> next = onEvent;
        stopPolling();
        next();
    });
    pollTimer_.start(TimeBase::ms(POLL_MS));
    if (!tick) return;
    QObject::connect(&pumpTimer_, &QTimer::timeout, this, [tick] { tick(); });
    pumpTimer_.start(TimeBase::ms(PUMP_MS));
}

void HcuAndTalvikUpdater::disconnectTimers() {
    pollTimer_.stop();
    pumpTimer_.stop();
    QObject::disconnect(&pollTimer_, &QTimer::timeout, nullptr, nullptr);
    QObject::disconnect(&pumpTimer_, &QTimer::timeout, nullptr, nullptr);
}

void HcuAndTalvikUpdater::stopPolling() {
    disconnectTimers();
    if (!connection_) return;
    connection_->removeControlCentre(controlCentre_);
    connection_.reset();
}

void HcuAndTalvikUpdater::finish(UpdaterStatus status) {
    stopPolling();
    // Whatever is still under way belongs to this installation alone.
    ++step_;
    eventQueue_.clear();
    plan_.clear();
    talvikStarted_ = false;
    controlPodStarted_ = false;
    running_ = false;
    emit updateProgress(false, 100);
    emit finished(status);
}

}  // namespace kelo
