/*
 * Drives a device's firmware-upgrade indication through one command exchange. start() optionally
 * checks with a GET that an upgrade is possible, set() sends the SET and compares the answered
 * state, and retry() resends until the retry budget is spent; retry() is fired by the single-shot
 * timer. Every exchange callback carries a copy of its Indication and does nothing unless its id
 * still matches indicationId_, so a new start() silently supersedes an older one. report() is the
 * only path back to the caller, and through reported_ it lets one outcome through per indication.
 */
#include "kelo/services/FirmwareUpgradeIndicator.h"

#include <QDebug>
#include <QMetaEnum>
#include <QString>

#include <stdexcept>

#include "kelo/core/TimeBase.h"

namespace kelo {

using vesk::zephon::control::Mode;

namespace {

// Looks up the enumerator's declared name through Qt's meta-object data; a value with no name
// gives an empty string.
QString reasonName(ZephonCommandExchangeBase::FailureReason reason) {
    return QString::fromLatin1(QMetaEnum::fromType<ZephonCommandExchangeBase::FailureReason>().valueToKey(reason));
}

}  // namespace

FirmwareUpgradeIndicator::FirmwareUpgradeIndicator(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre,
                                                   int maxAttempts, std::int64_t firstTimeoutMs,
                                                   std::int64_t resendTimeoutMs, int retryDelayMs)
    : exchange_(std::move(controlCentre), maxAttempts, firstTimeoutMs, resendTimeoutMs),
      retryDelayMs_(retryDelayMs) {
    // One timeout per mismatched answer: set()'s answer handler arms each retry anew.
    retryTimer_.setSingleShot(true);
}

void FirmwareUpgradeIndicator::start(bool indicate, const std::function<void()>& onSuccess,
                                     const std::function<void()>& onFailure) {
    // A refused start is no new indication: the running one keeps its
    // counter, flag and retry timer.
    if (!onSuccess || !onFailure) throw std::invalid_argument("handler functors cannot be null");
    reported_ = false;
    retryCounter_ = 0;
    retryTimer_.stop();

    // A new indication: whatever an earlier one still has under way is no
    // longer ours to act on.
    const Indication indication{++indicationId_, indicate, onSuccess, onFailure};
    // Drops every earlier timeout connection, so the timer only ever retries the newest indication
    // with that indication's own callbacks.
    QObject::disconnect(&retryTimer_, &QTimer::timeout, nullptr, nullptr);
    QObject::connect(
        &retryTimer_, &QTimer::timeout, &retryTimer_, [this, indication] { retry(indication); },
        Qt::DirectConnection);

    // Switching off skips the GET: only switching on depends on the device allowing an upgrade.
    if (!indicate) {
        set(indication);
        return;
    }
    exchange_.start({[] { return std::make_unique<Command>(Mode::GET); },
                     [this, indication](const Command& answer) {
                         if (!current(indication)) return;
                         if (answer.upgradePossible) {
                             set(indication);
                             return;
                         }
                         qWarning("firmware cannot currently be upgraded");
                         report(indication, false);
                     },
                     [this, indication](ZephonCommandExchangeBase::FailureReason reason) {
                         if (!current(indication)) return;
                         qWarning().noquote() << "could not check if upgrade is allowed: " + reasonName(reason);
                         retryTimer_.stop();
                         report(indication, false);
                     }});
}

void FirmwareUpgradeIndicator::set(const Indication& indication) {
    retryTimer_.stop();
    exchange_.start({[indicate = indication.indicate] {
                         auto request = std::make_unique<Command>(Mode::SET);
                         request->indicate = indicate;
                         return request;
                     },
                     [this, indication](const Command& answer) {
                         if (!current(indication)) return;
                         if (answer.indicationState == indication.indicate) {
                             retryTimer_.stop();
                             report(indication, true);
                             return;
                         }
                         qDebug("status is not as expected");
                         // The state differs: after the delay, retry() either sends the SET again
                         // or gives up.
                         retryTimer_.start(TimeBase::ms(retryDelayMs_));
                     },
                     [this, indication](ZephonCommandExchangeBase::FailureReason reason) {
                         if (!current(indication)) return;
                         qWarning().noquote() << "could not indicate firmware upgrade: " + reasonName(reason);
                         retryTimer_.stop();
                         report(indication, false);
                     }});
}

void FirmwareUpgradeIndicator::retry(const Indication& indication) {
    ++retryCounter_;
    // With MAXIMUM_RETRIES at 2, the counter reaches 1 and then 2 on the first two mismatches, and
    // each time another SET is sent. The third mismatch makes it 3 and ends in failure, three SETs
    // in all.
    if (retryCounter_ <= MAXIMUM_RETRIES) {
        qDebug("trying again");
        set(indication);
        return;
    }
    qDebug("giving up");
    retryTimer_.stop();
    report(indication, false);
}

void FirmwareUpgradeIndicator::report(const Indication& indication, bool success) {
    // Any outcome that arrives after the first, such as a late failure, is swallowed.
    if (reported_) return;
    reported_ = true;
    // The callback may start the next indication, which replaces the
    // handler that holds this one; it runs from a copy.
    const auto callback = success ? indication.onSuccess : indication.onFailure;
    callback();
}

}  // namespace kelo
