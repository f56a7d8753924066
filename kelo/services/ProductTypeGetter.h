#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "vesk/zephon/ProductTypeId.h"
#include "kelo/device/ZephonCommandExchange.h"
#include "kelo/services/IZephonDeviceInfoGetter.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/control/ProductTypeCommand.h"

namespace kelo {

// Reads the product type a device reports (command 20). The id is reported
// as received, also when it has no name.
// Exactly one callback follows each start, once: the success callback with
// the value, or the failure callback for any exchange failure (no answer, an
// ERROR answer, a start while running, abort). Empty callbacks throw
// std::invalid_argument.
class ProductTypeGetter : public IZephonDeviceInfoGetter {
public:
    using Command = vesk::zephon::control::ProductTypeCommand;

    ProductTypeGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts, std::int64_t firstTimeoutMs,
        std::int64_t resendTimeoutMs);
    virtual ~ProductTypeGetter() = default;

    void start(const std::function<void(const vesk::zephon::ProductTypeId&)>& onSuccess, const std::function<void()>& onFailure);
    void abort() override;

private:
    ZephonCommandExchange<Command> exchange_;
};

}  // namespace kelo
