#include "kelo/install/TalvikComponentUpdater.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "kelo/catalogue/TalvikComponentUpdate.h"
#include "kelo/core/TimeBase.h"
#include "kelo/device/ZephonConnection.h"
#include "kelo/install/EventLoopWait.h"
#include "kelo/install/TalvikFilePutter.h"
#include "kelo/services/FirmwareUpgradeIndicator.h"
#include "kelo/services/IndirectConnectionComponentRelocator.h"
#include "kelo/services/OperatorUserLoginAgent.h"
#include "kelo/services/SoftwareVersionGetter.h"
#include "kelo/services/TalvikComponentIdentity.h"
#include "kelo/services/UpgradeableComponentValidityGetter.h"
#include "vesk/zephon/ControlCentre.h"

namespace kelo {

namespace {

constexpr int VERSION_ATTEMPTS = 10;
constexpr std::int64_t VERSION_FIRST_TIMEOUT_MS = 1000;
constexpr std::int64_t VERSION_RESEND_TIMEOUT_MS = 1000;
constexpr int VALIDITY_ATTEMPTS = 10;
constexpr std::int64_t VALIDITY_FIRST_TIMEOUT_MS = 1000;
constexpr std::int64_t VALIDITY_RESEND_TIMEOUT_MS = 1000;
constexpr std::uint32_t VALIDITY_POLLS = 45;
constexpr std::int64_t VALIDITY_POLL_INTERVAL_MS = 1000;
constexpr int INDICATOR_ATTEMPTS = 5;
constexpr std::int64_t INDICATOR_FIRST_TIMEOUT_MS = 3000;
constexpr std::int64_t INDICATOR_RESEND_TIMEOUT_MS = 1000;

// events of the step waits
constexpr char STEP_FAILED = 0;
constexpr char STEP_DONE = 1;

// A missing file counts as empty.
qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

QString quoted(const Version& version) { return QStringLiteral("\"%1\"").arg(toString(version)); }


}  // namespace

TalvikComponentUpdater::TalvikComponentUpdater(vesk::zephon::ProductTypeId productType, std::uint8_t subType,
                                               std::shared_ptr<IComponentRelocator> relocator)
    : productType_(productType),
      subType_(subType),
      relocator_(std::move(relocator)),
      controlCentre_(std::make_shared<vesk::zephon::ControlCentre>()),
      loginAgent_(std::make_unique<OperatorUserLoginAgent>(*controlCentre_)),
      versionGetter_(std::make_unique<SoftwareVersionGetter>(controlCentre_, VERSION_ATTEMPTS,
                                                             VERSION_FIRST_TIMEOUT_MS, VERSION_RESEND_TIMEOUT_MS)),
      validityGetter_(std::make_unique<UpgradeableComponentValidityGetter>(
          controlCentre_, VALIDITY_ATTEMPTS, VALIDITY_FIRST_TIMEOUT_MS, VALIDITY_RESEND_TIMEOUT_MS, VALIDITY_POLLS,
          VALIDITY_POLL_INTERVAL_MS)),
      filePutter_(std::make_unique<TalvikFilePutter>(productType, subType)),
      upgradeIndicator_(std::make_unique<FirmwareUpgradeIndicator>(
          controlCentre_, INDICATOR_ATTEMPTS, INDICATOR_FIRST_TIMEOUT_MS, INDICATOR_RESEND_TIMEOUT_MS)) {
    poll_ = [this] {
        if (connection_) connection_->process();
    };
    cleanUp_ = [this] {
        clearing_ = false;
        endWait();
        if (!startAfterClearing_) return;
        startAfterClearing_ = false;
        events_.clear();
        indicateUpgradeThen([this] { startPut(); });
    };
    onFailure_ = [this] { finish(false); };
    onSuccess_ = [this] { finish(true); };
}

TalvikComponentUpdater::TalvikComponentUpdater(vesk::zephon::ProductTypeId productType, std::uint8_t subType)
    : TalvikComponentUpdater(productType, subType, std::make_shared<IndirectConnectionComponentRelocator>()) {}

TalvikComponentUpdater::~TalvikComponentUpdater() { endWait(); }

void TalvikComponentUpdater::startUpdate(const TalvikComponentIdentity& identity, const QString& location,
                                         const TalvikComponentUpdate& update,
                                         const std::function<void(Progress)>& progress,
                                         const std::function<void(bool)>& done, const QString& locationPrefix) {
    if (!progress || !done) throw std::invalid_argument("Handler functors can not be null");
    if (reporting_) {
        qDebug("Attempt to start while busy");
        done(false);
        return;
    }
    done_ = done;
    progress_ = progress;
    reporting_ = true;
    location_ = locationPrefix + location;
    serialNumber_ = identity.serialNumber;
    cpuAppPath_ = update.cpuAppImage().fileName();
    cpuNetPath_ = update.cpuNetImage().fileName();
    expectedVersion_ = update.version();
    receivedVersion_ = Version();
    validityComplete_ = false;
    validFlags_ = 0;
    validMask_ = 0;

    // Nothing is sent, and the mark stays as it is, for an image set that
    // cannot be complete.
    if (fileSize(cpuAppPath_) == 0) {
        qWarning("CPUAPP file has size of 0");
        report(false);
        return;
    }
    if (fileSize(cpuNetPath_) == 0) {
        qWarning("CPUNET file has size of 0");
        report(false);
        return;
    }
    // While the mark of the previous run is still being cleared, its answer
    // is on its way; setting the mark now could take that answer for its
    // own. The new run begins once the clearing has ended.
    if (clearing_) {
        startAfterClearing_ = true;
        return;
    }
    events_.clear();
    indicateUpgradeThen([this] { startPut(); });
}

void TalvikComponentUpdater::indicateUpgradeThen(const std::function<void()>& next) {
    if (!connectToDetector(location_)) {
        qWarning("TalvikComponentUpdater: could not establish connection for indicate upgrade");
        onFailure_();
        return;
    }
    startIndicator(true);
    startEventPolling(poll_, next);
}

bool TalvikComponentUpdater::clearUpgradeMark() {
    if (!connectToDetector(location_)) {
        // Said once; the run ends here rather than trying this location again.
        qWarning("TalvikComponentUpdater: could not establish connection for indicate upgrade");
        cleanUp_();
        return false;
    }
    clearing_ = true;
    startIndicator(false);
    startEventPolling(poll_, cleanUp_);
    return true;
}

void TalvikComponentUpdater::startIndicator(bool on) {
    // A module that refuses the mark, or its clearing, is updated all the same.
    upgradeIndicator_->start(
        on, [this] { events_.push_back(STEP_DONE); },
        [this] {
            qWarning("could not indicate upgrade, continuing anyway");
            events_.push_back(STEP_DONE);
        });
}

std::function<void()> TalvikComponentUpdater::stepFailure(const char* warning) {
    return [this, warning] {
        qWarning("%s", warning);
        events_.push_back(STEP_FAILED);
    };
}

void TalvikComponentUpdater::startEventPolling(const std::function<void()>& tick, const std::function<void()>& next) {
    QObject::connect(
        &pollTimer_, &QTimer::timeout, &pollTimer_,
        [this, tick, next] {
            tick();
            if (events_.empty()) return;
            const char event = events_.front();
            events_.pop_front();
            // The wait ends before the next step, which may start a new one.
            const std::function<void()> continuation = event != STEP_FAILED ? next : onFailure_;
            endWait();
            continuation();
        },
        Qt::DirectConnection);
    pollTimer_.start(TimeBase::ms(POLL_INTERVAL_MS));
}

void TalvikComponentUpdater::endWait() {
    pollTimer_.stop();
    QObject::disconnect(&pollTimer_, &QTimer::timeout, nullptr, nullptr);
    releaseConnection();
}

bool TalvikComponentUpdater::connectToDetector(const QString& location) {
    releaseConnection();
    connection_ = ZephonConnection::create(location);
    if (!connection_) return false;
    connection_->addControlCentre(controlCentre_);
    return true;
}

void TalvikComponentUpdater::releaseConnection() {
    if (!connection_) return;
    connection_->removeControlCentre(controlCentre_);
    connection_.reset();
}

void TalvikComponentUpdater::startPut() {
    filePutter_->start(
        relocator_, cpuAppPath_, cpuNetPath_, serialNumber_, location_,
        [this](const QString& newLocation) {
            location_ = newLocation;
            events_.push_back(STEP_DONE);
        },
        [this](Progress percent) { reportProgress(percent.value() * 50.0 / 100.0); },
        [this](Progress percent) { reportProgress(percent.value() * 25.0 / 100.0 + 50.0); },
        [this](Progress percent) { reportProgress(percent.value() * 22.0 / 100.0 + 75.0); },
        stepFailure("TalvikComponentUpdater: file put failure"));
    // the putter pumps its own connection
    startEventPolling([] {}, [this] { startVersionCheck(); });
}

void TalvikComponentUpdater::startVersionCheck() {
    qDebug("TalvikComponentUpdater: file put complete, getting software version");
    if (!connectToDetector(location_)) {
        onFailure_();
        return;
    }
    versionGetter_->start(
        [this](Version version) {
            reportWithPauses(97, 98);
            receivedVersion_ = version;
            events_.push_back(STEP_DONE);
        },
        stepFailure("TalvikComponentUpdater: failed software version get"));
    startEventPolling(poll_, [this] { compareVersionAndLogIn(); });
}

void TalvikComponentUpdater::compareVersionAndLogIn() {
    qDebug("TalvikComponentUpdater: logging in after version check");
    if (receivedVersion_ != expectedVersion_) {
        qWarning().noquote() << "Firmware update failed. Wanted to update to" << quoted(expectedVersion_)
                             << "but device now has" << quoted(receivedVersion_);
        onFailure_();
        return;
    }
    // This warning and the one of the validity step name the step before
    // them; they keep the words the log has always had.
    if (!connectToDetector(location_)) {
        qWarning("TalvikComponentUpdater: could not establish connection for version check");
        onFailure_();
        return;
    }
    loginAgent_->start(
        productType_, subType_,
        [this] {
            reportWithPauses(98, 99);
            events_.push_back(STEP_DONE);
        },
        stepFailure("TalvikComponentUpdater: failed login for version check"));
    startEventPolling(poll_, [this] { startValidityCheck(); });
}

void TalvikComponentUpdater::startValidityCheck() {
    qDebug("TalvikComponentUpdater: attempting upgradeable component validity get after log in");
    if (!connectToDetector(location_)) {
        qWarning("TalvikComponentUpdater: could not establish connection for login");
        onFailure_();
        return;
    }
    validityGetter_->start(
        [this](bool complete, unsigned int flags, unsigned int mask) {
            reportWithPauses(99, 100);
            validityComplete_ = complete;
            validFlags_ = flags;
            validMask_ = mask;
            events_.push_back(STEP_DONE);
        },
        stepFailure("TalvikComponentUpdater: failed upgradeable component validity get"));
    startEventPolling(poll_, [this] { decide(); });
}

void TalvikComponentUpdater::decide() {
    qDebug("TalvikComponentUpdater: checking upgradeable component validity");
    // Valid only when the module finished its check and reported at least one
    // component, every one of them valid: an unfinished check or an empty
    // mask proves nothing.
    const bool valid = validityComplete_ && validMask_ != 0 && (validFlags_ & validMask_) == validMask_;
    if (!valid) {
        qWarning("Firmware update failed. Component flags are invalid after update.");
        onFailure_();
        return;
    }
    onSuccess_();
}

void TalvikComponentUpdater::finish(bool succeeded) {
    // The mark is cleared once, whatever the outcome; the caller hears the
    // outcome at once, while the clearing still runs. A clearing that cannot
    // even connect turns the outcome into a failure.
    if (!reporting_) return;
    const bool clearing = clearUpgradeMark();
    report(succeeded && clearing);
}

void TalvikComponentUpdater::report(bool succeeded) {
    if (!reporting_) return;
    reporting_ = false;
    // The callback may start the next update, or destroy this object.
    const std::function<void(bool)> done = std::move(done_);
    done_ = nullptr;
    done(succeeded);
}

void TalvikComponentUpdater::reportWithPauses(int first, int second) {
    reportProgress(first);
    waitProcessingEvents(PROGRESS_PAUSE_MS);
    reportProgress(second);
    waitProcessingEvents(PROGRESS_PAUSE_MS);
}

void TalvikComponentUpdater::reportProgress(double percent) {
    progress_(Progress(static_cast<unsigned char>(std::min(percent, 100.0))));
}

}  // namespace kelo
