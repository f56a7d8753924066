#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "kelo/services/UserLoginAgent.h"
#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

// Logs a device part in as its OPERATOR user, with the password that the
// registered password generators give for the part's product type (and
// model, for parts that come in several models), and logs it out again.
class OperatorUserLoginAgent {
public:
    explicit OperatorUserLoginAgent(vesk::zephon::ControlCentre& controlCentre,
                                    int tickMs = UserLoginAgent::TICK_MS,
                                    int replyTimeoutMs = UserLoginAgent::REPLY_TIMEOUT_MS);

    // Exactly one callback follows, once: onFailure at once (from inside
    // start, with nothing sent) when no password is known for the part, else
    // later from the login. A start while a run is under way replaces it; the
    // earlier run's callbacks are not called. Empty callbacks throw
    // std::invalid_argument.
    void start(vesk::zephon::ProductTypeId productType, const std::function<void()>& onSuccess,
               const std::function<void()>& onFailure);
    void start(vesk::zephon::ProductTypeId productType, std::uint8_t model, const std::function<void()>& onSuccess,
               const std::function<void()>& onFailure);

    // Logs OPERATOR out; onFailure when the device refuses or stays silent.
    void startLogout(const std::function<void()>& onSuccess, const std::function<void()>& onFailure);

private:
    void login(vesk::zephon::ProductTypeId productType, std::optional<std::uint8_t> model,
               const std::function<void()>& onSuccess, const std::function<void()>& onFailure);
    void setResultHandler(const std::function<void()>& onSuccess, const std::function<void()>& onFailure);

    UserLoginAgent agent_;
};

}  // namespace kelo
