#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

#include "kelo/core/Version.h"
#include "kelo/device/ZephonCommandExchange.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/control/StoreUserSettingsRecordCommand.h"

namespace kelo {

// Has a detector store its user-settings record for a firmware version
// (Store User Settings Record, command 105):
//
//   GET  version   -> RESPONSE supported?      (false: done with false)
//   SET  version   -> RESPONSE status
//   GET  version   -> RESPONSE status          (every 1000 ms while 0 or 1)
//
// Status 2 is stored (done with true); 3, 4, 5 and any unknown status are a
// failure. A device that keeps answering 0 (idle) or 1 (still storing) is
// given up on after a bound of status polls, generous for a device that
// works (five minutes at the program's scale), and that is a failure too.
//
// Exactly one callback follows each accepted start, once. Destruction calls
// nothing.
class StoreUserSettingsRecordCoordinator : public QObject {
public:
    using Command = vesk::zephon::control::StoreUserSettingsRecordCommand;

    static constexpr int STATUS_INTERVAL_MS = 1000;
    static constexpr int MAXIMUM_STATUS_POLLS = 300;

    // The status interval is read through the program's time base; tests may
    // pass a shorter one and a smaller bound.
    StoreUserSettingsRecordCoordinator(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
                                       std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs,
                                       int statusIntervalMs = STATUS_INTERVAL_MS,
                                       int maximumStatusPolls = MAXIMUM_STATUS_POLLS);
    ~StoreUserSettingsRecordCoordinator() override;

    // Empty callbacks throw std::invalid_argument; a start while one runs
    // calls the new onFailure at once.
    void start(const std::function<void(const bool&)>& onDone, const std::function<void()>& onFailure,
               kelo::Version version);

private:
    struct Run {
        std::function<void(const bool&)> onDone;
        std::function<void()> onFailure;
        Version version;
    };

    void ask(const Run& run, vesk::zephon::control::Mode kind, bool supportAnswer);
    void supportAnswered(const Run& run, const Command& answer);
    void statusAnswered(const Run& run, const Command& answer);
    void waitForStatus(const Run& run);
    void finish();

    QTimer statusTimer_;
    bool running_ = false;
    ZephonCommandExchange<Command> exchange_;
    int statusIntervalMs_;
    int maximumStatusPolls_;
    int statusPolls_ = 0;
};

}  // namespace kelo
