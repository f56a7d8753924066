#pragma once

#include "kelo/services/PollingGetter.h"
#include "vesk/zephon/control/UpgradeableComponentValidityCommand.h"

namespace kelo {

// Reads the validity of a device's upgradeable components (command 111):
// (complete, valid flags, valid mask). While the device's check is not
// complete the getter asks again after the poll interval; at the last poll
// it reports what that answer said, with complete false. Comparing the flags
// with the mask is the caller's business.
class UpgradeableComponentValidityGetter
    : public PollingGetter<vesk::zephon::control::UpgradeableComponentValidityCommand,
                           std::function<void(bool, unsigned int, unsigned int)>> {
public:
    UpgradeableComponentValidityGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
                                       std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs,
                                       std::uint32_t maxPolls, std::int64_t pollIntervalMs);
    ~UpgradeableComponentValidityGetter() override;

private:
    void answered(const Command& answer, const std::function<void(bool, unsigned int, unsigned int)>& onSuccess,
                  const std::function<void()>& onFailure) override;
};

}  // namespace kelo
