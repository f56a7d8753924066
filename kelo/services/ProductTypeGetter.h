#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "kelo/device/ZephonCommandExchange.h"
#include "kelo/services/IZephonDeviceInfoGetter.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/ProductTypeId.h"
#include "vesk/zephon/control/ProductTypeCommand.h"

namespace kelo {

// Reads the product type a device reports (command 20). The id is reported
// as received, also when it has no name.
// Exactly one callback follows each start, once: the success callback with
// the value, or the failure callback for any exchange failure (no answer, an
// ERROR answer, a start while running, abort). Empty callbacks throw
// std::invalid_argument.
class ProductTypeGetter final : public IZephonDeviceInfoGetter {
public:
    using Command = vesk::zephon::control::ProductTypeCommand;

    // How a part is asked what it is, wherever it has just been connected
    // to: a part that answers at all answers quickly, so the first request
    // is sent again soon. Only a part behind a tunnel, which takes long to
    // come back after a reset, is asked otherwise.
    static constexpr int ATTEMPTS = 10;
    static constexpr std::int64_t FIRST_TIMEOUT_MS = 250;
    static constexpr std::int64_t RESEND_TIMEOUT_MS = 1000;

    // With ATTEMPTS, FIRST_TIMEOUT_MS and RESEND_TIMEOUT_MS.
    explicit ProductTypeGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre);
    ProductTypeGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
                      std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs);
    virtual ~ProductTypeGetter() = default;

    void start(const std::function<void(const vesk::zephon::ProductTypeId&)>& onSuccess,
               const std::function<void()>& onFailure);
    void abort() override;

private:
    ZephonCommandExchange<Command> exchange_;
};

// The name of a product type as log lines show it ("?INVALID_PRODUCT_TYPE_ID?"
// for an id without name).
QString productTypeText(vesk::zephon::ProductTypeId productType);

}  // namespace kelo
