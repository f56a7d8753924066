/*
 * Reads a device's user verification code with a single GET exchange. The answer handler logs the
 * code, then checks that it lies in 0 to 99999 and calls exactly one of the two callbacks.
 * Exchange failures go to onFailure through exchange::anyFailure. abort only forwards to the
 * exchange.
 */
#include "kelo/services/UserVerificationCodeGetter.h"

#include <QDebug>
#include <QString>

#include "kelo/services/ExchangeCallbacks.h"

namespace kelo {

UserVerificationCodeGetter::UserVerificationCodeGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre,
                                                       int maxAttempts, std::int64_t firstTimeoutMs,
                                                       std::int64_t resendTimeoutMs)
    : exchange_(std::move(controlCentre), maxAttempts, firstTimeoutMs, resendTimeoutMs) {}

void UserVerificationCodeGetter::start(const std::function<void(const UserVerificationCode&)>& onSuccess,
                                       const std::function<void()>& onFailure) {
    // Empty callbacks are rejected here, before any request is sent.
    exchange::requireHandlers(onSuccess, onFailure);
    exchange_.start({exchange::emptyRequest<Command>(vesk::zephon::control::Mode::GET),
                     [onSuccess, onFailure](const Command& answer) {
                         const unsigned int code = answer.userVerificationCode;
                         // The code is logged as five decimal digits with leading zeros, so 42
                         // prints as 00042.
                         qDebug() << "Received device UVC" << QString("%1").arg(code, 5, 10, QLatin1Char('0'));
                         // A code such as 100000 fails instead of being clamped to 99999, and no
                         // UserVerificationCode is built from it.
                         if (!UserVerificationCode::inRange(code)) {
                             onFailure();
                             return;
                         }
                         onSuccess(UserVerificationCode(code));
                     },
                     exchange::anyFailure(onFailure)});
}

void UserVerificationCodeGetter::abort() { exchange_.abort(); }

}  // namespace kelo
