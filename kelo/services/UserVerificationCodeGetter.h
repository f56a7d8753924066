#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "kelo/device/ZephonCommandExchange.h"
#include "kelo/services/IZephonDeviceInfoGetter.h"
#include "vesk/RangedInteger.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/control/UserVerificationCodeCommand.h"

namespace kelo {

using UserVerificationCode = vesk::v2::RangedInteger<unsigned int, 0u, 99999u>;

// Reads the user verification code a device shows its owner (command 56).
// A code above 99999 is no code the device can show: it fails rather than
// being clamped. Exactly one callback follows each start, once; empty
// callbacks throw std::invalid_argument.
class UserVerificationCodeGetter final : public IZephonDeviceInfoGetter {
public:
    using Command = vesk::zephon::control::UserVerificationCodeCommand;

    UserVerificationCodeGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
                               std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs);

    void start(const std::function<void(const UserVerificationCode&)>& onSuccess,
               const std::function<void()>& onFailure);
    void abort() override;

private:
    ZephonCommandExchange<Command> exchange_;
};

}  // namespace kelo
