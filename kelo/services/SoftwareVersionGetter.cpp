/*
 * Reads the software version with one GET exchange. It builds a Version from the answer's major,
 * minor and patch fields, logs it and passes it to the success callback. Every failure reason goes
 * to onFailure.
 */
#include "kelo/services/SoftwareVersionGetter.h"

#include <QDebug>
#include <QString>

#include "kelo/services/ExchangeCallbacks.h"

namespace kelo {

SoftwareVersionGetter::SoftwareVersionGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
    std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs)
    : exchange_(std::move(controlCentre), maxAttempts, firstTimeoutMs, resendTimeoutMs) {}

void SoftwareVersionGetter::start(const std::function<void(kelo::Version)>& onSuccess, const std::function<void()>& onFailure) {
    exchange::requireHandlers(onSuccess, onFailure);
    exchange_.start({exchange::emptyRequest<Command>(vesk::zephon::control::Mode::GET),
                     [onSuccess](const Command& answer) {
                         const Version version(answer.major, answer.minor, answer.patch);
                         qDebug() << "Received SW Version" << toString(version);
                         onSuccess(version);
                     },
                     exchange::anyFailure(onFailure)});
}

// Aborting the exchange ends a running request through anyFailure, so onFailure runs for it.
void SoftwareVersionGetter::abort() { exchange_.abort(); }

}  // namespace kelo
