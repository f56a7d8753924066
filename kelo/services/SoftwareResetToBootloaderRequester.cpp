/*
 * Sends the restart-to-bootloader request as a SET over one exchange, and any received answer
 * counts as success whatever it contains.
 */
#include "kelo/services/SoftwareResetToBootloaderRequester.h"

#include "kelo/services/ExchangeCallbacks.h"

namespace kelo {

SoftwareResetToBootloaderRequester::SoftwareResetToBootloaderRequester(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
    std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs)
    : exchange_(std::move(controlCentre), maxAttempts, firstTimeoutMs, resendTimeoutMs) {}

void SoftwareResetToBootloaderRequester::start(const std::function<void()>& onSuccess, const std::function<void()>& onFailure) {
    exchange::requireHandlers(onSuccess, onFailure);
    exchange_.start({exchange::emptyRequest<Command>(vesk::zephon::control::Mode::SET),
                     [onSuccess](const Command&) { onSuccess(); },
                     exchange::resetFailure(onSuccess, onFailure)});
}

}  // namespace kelo
