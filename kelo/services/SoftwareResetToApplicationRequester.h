#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "kelo/device/ZephonCommandExchange.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/control/SoftwareResetCommand.h"

namespace kelo {

// Asks a device to restart into its application (a SET of command 5).
//
// A device often restarts before it answers, so no answer (TIMEOUT) counts
// as success like the answer itself; an ERROR answer, or a start while the
// request runs, is a failure. Exactly one callback follows each start, once;
// empty callbacks throw std::invalid_argument.
class SoftwareResetToApplicationRequester {
public:
    using Command = vesk::zephon::control::SoftwareResetCommand;

    SoftwareResetToApplicationRequester(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
        std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs);

    void start(const std::function<void()>& onSuccess, const std::function<void()>& onFailure);

private:
    ZephonCommandExchange<Command> exchange_;
};

}  // namespace kelo
