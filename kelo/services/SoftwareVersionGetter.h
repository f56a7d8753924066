#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "kelo/core/Version.h"
#include "kelo/device/ZephonCommandExchange.h"
#include "kelo/services/IZephonDeviceInfoGetter.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/control/SoftwareVersionCommand.h"

namespace kelo {

// Reads the software version a device runs (command 3).
// Exactly one callback follows each start, once: the success callback with
// the value, or the failure callback for any exchange failure (no answer, an
// ERROR answer, a start while running, abort). Empty callbacks throw
// std::invalid_argument.
class SoftwareVersionGetter final : public IZephonDeviceInfoGetter {
public:
    using Command = vesk::zephon::control::SoftwareVersionCommand;

    SoftwareVersionGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts, std::int64_t firstTimeoutMs,
        std::int64_t resendTimeoutMs);

    void start(const std::function<void(kelo::Version)>& onSuccess, const std::function<void()>& onFailure);
    void abort() override;

private:
    ZephonCommandExchange<Command> exchange_;
};

}  // namespace kelo
