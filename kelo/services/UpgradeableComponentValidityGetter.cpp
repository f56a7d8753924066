/*
 * Turns each answer to the component validity command into at most one success report. A complete
 * answer is reported at once with complete true. An incomplete answer is dropped while notYet()
 * allows another poll. Once it does not, the last incomplete flags and mask are reported with
 * complete false. Polling is stopped before every report, and the failure callback is never called
 * here.
 */
#include "kelo/services/UpgradeableComponentValidityGetter.h"

#include <QDebug>
#include <QString>

namespace kelo {

UpgradeableComponentValidityGetter::UpgradeableComponentValidityGetter(
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts, std::int64_t firstTimeoutMs,
    std::int64_t resendTimeoutMs, std::uint32_t maxPolls, std::int64_t pollIntervalMs)
    : PollingGetter(std::move(controlCentre), maxAttempts, firstTimeoutMs, resendTimeoutMs, maxPolls,
                    pollIntervalMs) {}

UpgradeableComponentValidityGetter::~UpgradeableComponentValidityGetter() = default;

void UpgradeableComponentValidityGetter::answered(
    const Command& answer, const std::function<void(bool, unsigned int, unsigned int)>& onSuccess,
    const std::function<void()>&) {
    const unsigned int flags = answer.validFlags;
    const unsigned int mask = answer.validMask;
    if (!answer.complete) {
        // While notYet() is true, the answer is ignored and the next poll's answer decides.
        if (notYet()) return;
        qDebug("Gave up waiting component validity check to complete");
        // Both values are printed in base 2 with no padding; flags 5 and mask 7 print as 0b101 and
        // 0b111.
        qDebug().noquote() << QString("Using incomplete received valid flags 0b%1 (valid mask: 0b%2)")
                                  .arg(flags, 0, 2)
                                  .arg(mask, 0, 2);
        // Polling stops before the handler runs, so no later poll answer can reach it a second
        // time.
        stopPolling();
        onSuccess(false, flags, mask);
        return;
    }
    qDebug().noquote() << QString("Received valid flags 0b%1 (valid mask: 0b%2)").arg(flags, 0, 2).arg(mask, 0, 2);
    stopPolling();
    onSuccess(true, flags, mask);
}

}  // namespace kelo
