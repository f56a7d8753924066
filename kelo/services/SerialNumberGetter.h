#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include <QString>
#include "kelo/device/ZephonCommandExchange.h"
#include "kelo/services/IZephonDeviceInfoGetter.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/control/SerialNumberCommand.h"

namespace kelo {

// Reads a device's serial number (command 17) and reports its 16 bytes as
// 32 lower-case hexadecimal digits, in the order received.
// Exactly one callback follows each start, once: the success callback with
// the value, or the failure callback for any exchange failure (no answer, an
// ERROR answer, a start while running, abort). Empty callbacks throw
// std::invalid_argument.
class SerialNumberGetter final : public IZephonDeviceInfoGetter {
public:
    using Command = vesk::zephon::control::SerialNumberCommand;

    SerialNumberGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts, std::int64_t firstTimeoutMs,
        std::int64_t resendTimeoutMs);

    void start(const std::function<void(const QString&)>& onSuccess, const std::function<void()>& onFailure);
    void abort() override;

    // Every byte as two lower-case hexadecimal digits, high nibble first.
    static QString serialNumberText(const std::array<std::uint8_t, 16>& serialNumber);

private:
    ZephonCommandExchange<Command> exchange_;
};

}  // namespace kelo
