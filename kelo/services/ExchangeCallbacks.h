#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

#include "kelo/device/ZephonCommandExchange.h"
#include "vesk/zephon/control/Mode.h"

namespace kelo::exchange {

// Small pieces shared by the getters and requesters that wrap one command
// exchange.

// Refuses empty callbacks: the getters and requesters call what they are
// given from inside the exchange, where an empty one would throw far from
// its cause.
template <typename Success, typename Failure>
void requireHandlers(const Success& onSuccess, const Failure& onFailure) {
    if (!onSuccess || !onFailure) throw std::invalid_argument("Handler functors can not be null");
}

// Builds a fresh request of the given kind with an all-zero body.
template <class Cmd>
std::function<std::unique_ptr<Cmd>()> emptyRequest(vesk::zephon::control::Mode kind) {
    return [kind] { return std::make_unique<Cmd>(kind); };
}

// An exchange failure handler that reports every reason alike.
inline std::function<void(ZephonCommandExchangeBase::FailureReason)> anyFailure(std::function<void()> onFailure) {
    return [onFailure = std::move(onFailure)](ZephonCommandExchangeBase::FailureReason) { onFailure(); };
}

// The failure handler of a reset request: a device that restarts before it
// answers leaves the request to time out, which is the success of a reset.
inline std::function<void(ZephonCommandExchangeBase::FailureReason)> resetFailure(std::function<void()> onSuccess,
                                                                                  std::function<void()> onFailure) {
    return [onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](
               ZephonCommandExchangeBase::FailureReason reason) {
        if (reason == ZephonCommandExchangeBase::TIMEOUT) {
            onSuccess();
            return;
        }
        onFailure();
    };
}

}  // namespace kelo::exchange
