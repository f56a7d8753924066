#pragma once

#include "kelo/services/PollingGetter.h"
#include "vesk/zephon/control/ProductModelCommand.h"

namespace kelo {

// Reads the product model (command 110). The device answers 0 while it does
// not know its model yet; the getter asks again after the poll interval and
// fails when the model is still unknown at the last poll. 255 is no model
// and fails at once. Success reports the model, 1 to 254.
class ProductModelGetter
    : public PollingGetter<vesk::zephon::control::ProductModelCommand, std::function<void(unsigned char)>> {
public:
    ProductModelGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
                       std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs, std::uint32_t maxPolls,
                       std::int64_t pollIntervalMs);
    ~ProductModelGetter() override;

private:
    void answered(const Command& answer, const std::function<void(unsigned char)>& onSuccess,
                  const std::function<void()>& onFailure) override;
};

}  // namespace kelo
