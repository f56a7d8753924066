/*
 * Runs the support query, the store request and the status polls as one chain over a single
 * exchange. start() captures the callbacks and version in a Run, and ask() sends each step and
 * routes its answer by supportAnswer. The single-shot status timer asks again after each pending
 * status. finish() runs before every callback, clearing running_ and disconnecting the timer, so a
 * callback may start the next run.
 */
#include "kelo/services/StoreUserSettingsRecordCoordinator.h"

#include <QDebug>

#include <stdexcept>

#include "kelo/core/TimeBase.h"

namespace kelo {

using vesk::zephon::control::Mode;

namespace {

// Status values the answer reports. 3 and 4 are failures, covered by the range that ends at
// LAST_FAILED.
enum Status : std::uint8_t { IDLE = 0, STORING = 1, STORED = 2, LAST_FAILED = 5 };

}  // namespace

StoreUserSettingsRecordCoordinator::StoreUserSettingsRecordCoordinator(
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts, std::int64_t firstTimeoutMs,
    std::int64_t resendTimeoutMs, int statusIntervalMs, int maximumStatusPolls)
    : exchange_(std::move(controlCentre), maxAttempts, firstTimeoutMs, resendTimeoutMs),
      statusIntervalMs_(statusIntervalMs),
      maximumStatusPolls_(maximumStatusPolls) {
    statusTimer_.setSingleShot(true);
}

StoreUserSettingsRecordCoordinator::~StoreUserSettingsRecordCoordinator() = default;

void StoreUserSettingsRecordCoordinator::start(const std::function<void(const bool&)>& onDone,
                                               const std::function<void()>& onFailure, kelo::Version version) {
    if (!onDone || !onFailure) throw std::invalid_argument("Handler functor can not be null");
    if (running_) {
        qDebug("Attempt to start while busy");
        onFailure();
        return;
    }
    // The Run is copied into every lambda, so the callbacks and the version stay alive across
    // timer waits and exchanges.
    const Run run{onDone, onFailure, version};
    // Each start connects a fresh timeout slot for its own run. finish() removes it, so an earlier
    // run's slot does not fire with old callbacks.
    QObject::connect(
        &statusTimer_, &QTimer::timeout, &statusTimer_,
        [this, run] {
            if (running_) ask(run, Mode::GET, false);
        },
        Qt::DirectConnection);
    running_ = true;
    statusPolls_ = 0;
    // The first GET asks whether the version is supported; supportAnswer set to true routes its
    // answer to supportAnswered.
    ask(run, Mode::GET, true);
}

void StoreUserSettingsRecordCoordinator::ask(const Run& run, Mode kind, bool supportAnswer) {
    // The factory captures only the mode and the version, so every request it builds carries this
    // run's version.
    exchange_.start({[kind, version = run.version] {
                         auto request = std::make_unique<Command>(kind);
                         request->major = version.major;
                         request->minor = version.minor;
                         request->patch = version.patch;
                         return request;
                     },
                     [this, run, supportAnswer](const Command& answer) {
                         // Drops an answer that arrives after the run has already finished.
                         if (!running_) return;
                         if (supportAnswer) {
                             supportAnswered(run, answer);
                             return;
                         }
                         statusAnswered(run, answer);
                     },
                     [this, run](ZephonCommandExchangeBase::FailureReason) {
                         finish();
                         run.onFailure();
                     }});
}

void StoreUserSettingsRecordCoordinator::supportAnswered(const Run& run, const Command& answer) {
    // An unsupported version is an answer, not an error, so it is reported through onDone(false).
    if (!answer.supported) {
        qDebug() << "Device does not support downgrading to" << toString(run.version);
        finish();
        run.onDone(false);
        return;
    }
    // The SET's answer carries a status, so it goes to statusAnswered like the later GETs.
    ask(run, Mode::SET, false);
}

void StoreUserSettingsRecordCoordinator::statusAnswered(const Run& run, const Command& answer) {
    switch (answer.status) {
    // IDLE is logged but waited on like STORING, so it also counts toward the poll bound.
    case IDLE:
        qDebug("Unexpected IDLE status reported");
        waitForStatus(run);
        return;
    case STORING:
        waitForStatus(run);
        return;
    case STORED:
        qDebug() << "Settings stored for" << toString(run.version);
        finish();
        run.onDone(true);
        return;
    default:
        // For example, status 4 is a known failure and logged at debug level, while 9 lies above
        // LAST_FAILED and is logged as unknown. Both end in onFailure.
        if (answer.status <= LAST_FAILED) {
            qDebug("Failed to save settings");
        } else {
            // not a status this program knows: nothing says the record was
            // stored. A warning, like the give-up text below: the user's log
            // says why the step failed.
            qWarning() << "Unknown settings store status" << unsigned{answer.status};
        }
        finish();
        run.onFailure();
        return;
    }
}

void StoreUserSettingsRecordCoordinator::waitForStatus(const Run& run) {
    ++statusPolls_;
    // Counts pending answers. With the bound 300, answers 1 to 300 each schedule a wait, and the
    // 301st gives up.
    if (statusPolls_ > maximumStatusPolls_) {
        qWarning("Gave up waiting for the settings record to be stored");
        finish();
        run.onFailure();
        return;
    }
    // The timer is single-shot: it fires once, and the slot connected in start() sends the next
    // status GET.
    statusTimer_.start(TimeBase::ms(statusIntervalMs_));
}

// The timer is stopped before running_ is cleared, so a pending timeout cannot send a GET for a
// finished run.
void StoreUserSettingsRecordCoordinator::finish() {
    statusTimer_.stop();
    QObject::disconnect(&statusTimer_, &QTimer::timeout, nullptr, nullptr);
    running_ = false;
}

}  // namespace kelo
