/*
 * Reads the device's hardware revision with one GET through the command exchange. The answered
 * value goes to onSuccess, and any exchange failure goes to onFailure.
 */
#include "kelo/services/HardwareRevisionGetter.h"

#include <QDebug>
#include <QString>

#include "kelo/services/ExchangeCallbacks.h"

namespace kelo {

HardwareRevisionGetter::HardwareRevisionGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
    std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs)
    : exchange_(std::move(controlCentre), maxAttempts, firstTimeoutMs, resendTimeoutMs) {}

void HardwareRevisionGetter::start(const std::function<void(unsigned char)>& onSuccess, const std::function<void()>& onFailure) {
    exchange::requireHandlers(onSuccess, onFailure);
    exchange_.start({exchange::emptyRequest<Command>(vesk::zephon::control::Mode::GET),
                     [onSuccess](const Command& answer) {
                         // Widened to unsigned so the log shows the number rather than a
                         // character.
                         qDebug() << "Received device hardware revision" << unsigned{answer.hardwareRevision};
                         onSuccess(answer.hardwareRevision);
                     },
                     exchange::anyFailure(onFailure)});
}

// Cancellation is left wholly to the exchange; nothing here tracks a run.
void HardwareRevisionGetter::abort() { exchange_.abort(); }

}  // namespace kelo
