#pragma once

#include <cstdint>

namespace kelo {

// The attempts and time-outs of a command exchange: how often the command is
// sent, how long the first answer may take and how long each answer to a
// resend. Written with their real values; the exchanges read them through
// kelo::TimeBase.
struct ExchangeTiming {
    int attempts;
    std::int64_t firstTimeoutMs;
    std::int64_t resendTimeoutMs;
};

// The exchanges that several machines of the installation make alike, so
// that they keep the same timings. An exchange that only one machine makes
// keeps its timing beside it.

// Setting or clearing the upgrade indication, on the control pod and on the
// Talvik sub-system: the first answer may wait for the detector to draw the
// indication.
constexpr ExchangeTiming UPGRADE_INDICATOR_EXCHANGE{5, 3000, 1000};

// Reading the upgradeable-component validity after an update, and how often
// and how far apart it is asked again while the check has not completed.
constexpr ExchangeTiming VALIDITY_EXCHANGE{10, 1000, 1000};
constexpr std::uint32_t VALIDITY_POLLS = 45;
constexpr std::int64_t VALIDITY_POLL_INTERVAL_MS = 1000;

// A software reset into the bootloader or the application, sent once: the
// device often restarts as soon as it takes the request, before it answers.
constexpr ExchangeTiming RESET_EXCHANGE{1, 1000, 1000};

}  // namespace kelo
