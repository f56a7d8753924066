/*
 * Updates a Talvik module in queued steps. It marks the module as upgrading, has a
 * TalvikFilePutter put both images, reads the version back and compares it with the expected one,
 * logs in, reads the component validity, and then clears the mark. reporting_ stays true from an
 * accepted start until done is called. clearing_ covers the mark clearing, which goes on after
 * done has been called. A start that arrives during the clearing is held in startAfterClearing_
 * until endMarkClearing runs. Progress runs from 0 to 97 over the putter's three phases, then from
 * 97 to 100 in paced steps.
 */
#include "kelo/install/TalvikComponentUpdater.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "kelo/catalogue/TalvikComponentUpdate.h"
#include "kelo/install/ExchangeTimings.h"
#include "kelo/install/TalvikFilePutter.h"
#include "kelo/install/UpdatePlan.h"
#include "kelo/services/FirmwareUpgradeIndicator.h"
#include "kelo/services/IndirectConnectionComponentRelocator.h"
#include "kelo/services/OperatorUserLoginAgent.h"
#include "kelo/services/SoftwareVersionGetter.h"
#include "kelo/services/TalvikComponentIdentity.h"
#include "kelo/services/UpgradeableComponentValidityGetter.h"
#include "vesk/zephon/ControlCentre.h"

namespace kelo {

namespace {

// The version getter makes up to 10 attempts and waits 1000 ms on its first send and on each
// resend.
constexpr int VERSION_ATTEMPTS = 10;
constexpr std::int64_t VERSION_FIRST_TIMEOUT_MS = 1000;
constexpr std::int64_t VERSION_RESEND_TIMEOUT_MS = 1000;

// A missing file counts as empty.
qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

// Wraps the version text in double quotes for the failure log.
QString quoted(const Version& version) { return QStringLiteral("\"%1\"").arg(toString(version)); }


}  // namespace

// Every service except the file putter shares controlCentre_. The file putter connects by itself.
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
          controlCentre_, VALIDITY_EXCHANGE.attempts, VALIDITY_EXCHANGE.firstTimeoutMs,
          VALIDITY_EXCHANGE.resendTimeoutMs, VALIDITY_POLLS, VALIDITY_POLL_INTERVAL_MS)),
      filePutter_(std::make_unique<TalvikFilePutter>(productType, subType)),
      upgradeIndicator_(std::make_unique<FirmwareUpgradeIndicator>(
          controlCentre_, UPGRADE_INDICATOR_EXCHANGE.attempts, UPGRADE_INDICATOR_EXCHANGE.firstTimeoutMs,
          UPGRADE_INDICATOR_EXCHANGE.resendTimeoutMs)),
      steps_(controlCentre_, [this](Step step) { runStep(step); }, AttachedConnection::FailureLog::SILENT) {}

// Uses an IndirectConnectionComponentRelocator to find the module after its images are put.
TalvikComponentUpdater::TalvikComponentUpdater(vesk::zephon::ProductTypeId productType, std::uint8_t subType)
    : TalvikComponentUpdater(productType, subType, std::make_shared<IndirectConnectionComponentRelocator>()) {}

TalvikComponentUpdater::~TalvikComponentUpdater() = default;

void TalvikComponentUpdater::startUpdate(const TalvikComponentIdentity& identity, const QString& location,
                                         const TalvikComponentUpdate& update,
                                         const std::function<void(Progress)>& progress,
                                         const std::function<void(bool)>& done, const QString& locationPrefix) {
    if (!progress || !done) throw std::invalid_argument("Handler functors can not be null");
    // Only a pending report makes the updater busy. A start made while the previous mark is still
    // being cleared passes this check and is deferred further down.
    if (reporting_) {
        qDebug("Attempt to start while busy");
        done(false);
        return;
    }
    done_ = done;
    progress_ = progress;
    reporting_ = true;
    // The prefix is joined to the location once, and every later connection in the run uses the
    // result.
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
        // All the run's state has been stored above, and reporting_ stays true, so the deferred
        // run picks it up and its done call is still owed.
        startAfterClearing_ = true;
        return;
    }
    steps_.begin();
    indicateUpgrade();
}

void TalvikComponentUpdater::runStep(Step step) {
    switch (step) {
    case Step::PUT_IMAGES:
        putImages();
        break;
    case Step::READ_VERSION:
        readVersion();
        break;
    case Step::CHECK_VERSION:
        checkVersionAndLogIn();
        break;
    case Step::READ_VALIDITY:
        readValidity();
        break;
    case Step::CHECK_VALIDITY:
        checkValidity();
        break;
    case Step::FAIL:
        finish(false);
        break;
    case Step::SUCCEED:
        finish(true);
        break;
    case Step::END_MARK_CLEARING:
        endMarkClearing();
        break;
    }
}

void TalvikComponentUpdater::indicateUpgrade() {
    // A failed connection still goes through finish, and the mark clearing then also fails to
    // connect and ends the run.
    if (!steps_.openConnection(location_)) {
        qWarning("TalvikComponentUpdater: could not establish connection for indicate upgrade");
        finish(false);
        return;
    }
    startIndicator(true, Step::PUT_IMAGES);
    steps_.startTicks();
}

void TalvikComponentUpdater::startIndicator(bool on, Step next) {
    // A module that refuses the mark, or its clearing, is updated all the same.
    upgradeIndicator_->start(on, steps_.pushLater(next), steps_.forThisRun([this, next] {
        qWarning("could not indicate upgrade, continuing anyway");
        steps_.push(next);
    }));
}

std::function<void()> TalvikComponentUpdater::stepFailure(const char* warning) {
    // The warning must outlive the run; every caller passes a string literal.
    return steps_.forThisRun([this, warning] {
        qWarning("%s", warning);
        steps_.push(Step::FAIL);
    });
}

void TalvikComponentUpdater::putImages() {
    // the putter makes and pumps its own connection
    steps_.releaseConnection();
    filePutter_->start(
        relocator_, cpuAppPath_, cpuNetPath_, serialNumber_, location_,
        steps_.forThisRun([this](const QString& newLocation) {
            location_ = newLocation;
            steps_.push(Step::READ_VERSION);
        }),
        steps_.forThisRun([this](Progress percent) { reportProgress(percent.value() * 50.0 / 100.0); }),
        steps_.forThisRun([this](Progress percent) { reportProgress(percent.value() * 25.0 / 100.0 + 50.0); }),
        steps_.forThisRun([this](Progress percent) { reportProgress(percent.value() * 22.0 / 100.0 + 75.0); }),
        stepFailure("TalvikComponentUpdater: file put failure"));
}

void TalvikComponentUpdater::readVersion() {
    qDebug("TalvikComponentUpdater: file put complete, getting software version");
    // The connection is reopened at the location the putter reported for the module.
    if (!steps_.openConnection(location_)) {
        finish(false);
        return;
    }
    versionGetter_->start(steps_.forThisRun([this](Version version) {
                              receivedVersion_ = version;
                              steps_.push(Step::CHECK_VERSION);
                          }),
                          stepFailure("TalvikComponentUpdater: failed software version get"));
}

void TalvikComponentUpdater::checkVersionAndLogIn() {
    // A pause that returns false ends this step without further work.
    if (!reportWithPauses(97, 98)) return;
    qDebug("TalvikComponentUpdater: logging in after version check");
    if (receivedVersion_ != expectedVersion_) {
        qWarning().noquote() << "Firmware update failed. Wanted to update to" << quoted(expectedVersion_)
                             << "but device now has" << quoted(receivedVersion_);
        finish(false);
        return;
    }
    // This warning and the one of the validity step name the step before
    // them; they keep the words the log has always had.
    if (!steps_.openConnection(location_)) {
        qWarning("TalvikComponentUpdater: could not establish connection for version check");
        finish(false);
        return;
    }
    // Login uses the module's product type and sub-type; success moves on to the validity read.
    loginAgent_->start(productType_, subType_, steps_.pushLater(Step::READ_VALIDITY),
                       stepFailure("TalvikComponentUpdater: failed login for version check"));
}

void TalvikComponentUpdater::readValidity() {
    if (!reportWithPauses(98, 99)) return;
    qDebug("TalvikComponentUpdater: attempting upgradeable component validity get after log in");
    if (!steps_.openConnection(location_)) {
        qWarning("TalvikComponentUpdater: could not establish connection for login");
        finish(false);
        return;
    }
    validityGetter_->start(steps_.forThisRun([this](bool complete, unsigned int flags, unsigned int mask) {
                               validityComplete_ = complete;
                               validFlags_ = flags;
                               validMask_ = mask;
                               steps_.push(Step::CHECK_VALIDITY);
                           }),
                           stepFailure("TalvikComponentUpdater: failed upgradeable component validity get"));
}

void TalvikComponentUpdater::checkValidity() {
    if (!reportWithPauses(99, 100)) return;
    // Released before finish, so that the mark clearing opens its own connection.
    steps_.releaseConnection();
    qDebug("TalvikComponentUpdater: checking upgradeable component validity");
    if (!talvikValidityConfirmed(validityComplete_, validFlags_, validMask_)) {
        qWarning("Firmware update failed. Component flags are invalid after update.");
        finish(false);
        return;
    }
    finish(true);
}

void TalvikComponentUpdater::finish(bool succeeded) {
    // The mark is cleared once, whatever the outcome; the caller hears the
    // outcome at once, while the clearing still runs. A clearing that cannot
    // even connect turns the outcome into a failure.
    if (!reporting_) return;
    const bool clearing = clearUpgradeMark();
    // A run succeeds only if every step succeeded and the clearing could at least connect. The
    // clearing's own outcome is not waited for.
    report(succeeded && clearing);
}

bool TalvikComponentUpdater::clearUpgradeMark() {
    if (!steps_.openConnection(location_)) {
        // Said once; the run ends here rather than trying this location again.
        qWarning("TalvikComponentUpdater: could not establish connection for indicate upgrade");
        endMarkClearing();
        return false;
    }
    // clearing_ is set before the indicator starts. END_MARK_CLEARING is queued whether or not the
    // module accepts the clearing.
    clearing_ = true;
    startIndicator(false, Step::END_MARK_CLEARING);
    steps_.startTicks();
    return true;
}

void TalvikComponentUpdater::endMarkClearing() {
    clearing_ = false;
    // Ends the queue before any deferred start begins a fresh run on it.
    steps_.end();
    if (!startAfterClearing_) return;
    startAfterClearing_ = false;
    steps_.begin();
    indicateUpgrade();
}

void TalvikComponentUpdater::report(bool succeeded) {
    if (!reporting_) return;
    // reporting_ and done_ are cleared before done runs, and nothing touches members afterwards,
    // so a callback that starts again or destroys the updater finds it idle.
    reporting_ = false;
    // The callback may start the next update, or destroy this object.
    const std::function<void(bool)> done = std::move(done_);
    done_ = nullptr;
    done(succeeded);
}

bool TalvikComponentUpdater::reportWithPauses(int first, int second) {
    // Each value is followed by a pause. A false from either pause tells the caller to stop.
    reportProgress(first);
    if (!steps_.pause(PROGRESS_PAUSE_MS)) return false;
    reportProgress(second);
    return steps_.pause(PROGRESS_PAUSE_MS);
}

void TalvikComponentUpdater::reportProgress(double percent) {
    // The value is capped at 100 and then truncated, so 97.9 is reported as 97.
    progress_(Progress(static_cast<unsigned char>(std::min(percent, 100.0))));
}

}  // namespace kelo
