#pragma once

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

#include "kelo/device/ZephonCommandExchange.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/control/IndicateFirmwareUpgradeCommand.h"

namespace kelo {

// Switches a detector's firmware-upgrade indication on before an
// installation and off after it (Indicate Firmware Upgrade, command 114).
//
// Switching on first asks (GET) whether an upgrade is possible now. Each SET
// is checked against the state the device reports in its answer; while the
// state differs, the SET is sent again 1000 ms later, at most three SETs in
// all. Success means the device answered a SET with the requested state.
//
// Each start begins a new indication; answers and retries that belong to an
// earlier one are ignored, and every indication reports at most once.
// Destruction calls nothing.
class FirmwareUpgradeIndicator {
public:
    using Command = vesk::zephon::control::IndicateFirmwareUpgradeCommand;

    static constexpr int RETRY_DELAY_MS = 1000;
    static constexpr int MAXIMUM_RETRIES = 2;

    // The retry delay is read through the program's time base; tests may
    // pass a shorter one.
    FirmwareUpgradeIndicator(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
                             std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs,
                             int retryDelayMs = RETRY_DELAY_MS);

    // Empty callbacks throw std::invalid_argument and leave a running
    // indication as it was.
    void start(bool indicate, const std::function<void()>& onSuccess, const std::function<void()>& onFailure);

private:
    struct Indication {
        std::uint64_t id;
        bool indicate;
        std::function<void()> onSuccess;
        std::function<void()> onFailure;
    };

    void set(const Indication& indication);
    void retry(const Indication& indication);
    bool current(const Indication& indication) const { return indication.id == indicationId_; }
    void report(const Indication& indication, bool success);

    ZephonCommandExchange<Command> exchange_;
    int retryCounter_ = 0;
    QTimer retryTimer_;
    bool reported_ = false;
    int retryDelayMs_;
    std::uint64_t indicationId_ = 0;
};

}  // namespace kelo
