/*
 * Pure functions behind the combined control-pod and Talvik installation: the ordered step list
 * for each update path, the mapping of one operation's percent onto the whole progress bar, and
 * the two rules that accept a validity answer. No state is kept between calls.
 */
#include "kelo/install/UpdatePlan.h"

#include <algorithm>

namespace kelo {

std::vector<PlannedStep> updatePlan(UpdatePath path, bool settingsStoreFirst) {
    switch (path) {
    case UpdatePath::FROM_APPLICATION: {
        const PlannedStep talvik{UpdateStep::UPDATE_TALVIK, "PERFORMING TALVIK UPDATE"};
        const PlannedStep store{UpdateStep::STORE_SETTINGS, "STORING SETTINGS"};
        // settingsStoreFirst only swaps the order of the Talvik update and the settings store.
        // INDICATE_UPGRADE appears twice, and the second time writes no debug line.
        return {
            {UpdateStep::INDICATE_UPGRADE, "INDICATE UPGRADE"},
            settingsStoreFirst ? store : talvik,
            settingsStoreFirst ? talvik : store,
            {UpdateStep::TRANSFER_CONTROL_POD, "PERFORMING CONTROL POD FILE TRANSFER"},
            {UpdateStep::LOG_IN, "LOGIN AFTER FILE PUT"},
            {UpdateStep::INDICATE_UPGRADE, nullptr},
            {UpdateStep::READ_VALIDITY, "UPGRADEABLE COMPONENT VALIDITY GET"},
            {UpdateStep::CHECK_VALIDITY, "CHECKING VALIDITY"},
        };
    }
    case UpdatePath::FROM_BOOTLOADER:
        // This path writes no debug lines of its own.
        return {
            {UpdateStep::TRANSFER_CONTROL_POD, nullptr},
            {UpdateStep::LOG_IN, nullptr},
            {UpdateStep::INDICATE_UPGRADE, nullptr},
            {UpdateStep::UPDATE_TALVIK, nullptr},
            {UpdateStep::RESET_TO_APPLICATION, nullptr},
            {UpdateStep::WAIT_FOR_RESTART, nullptr},
            {UpdateStep::RELOCATE, nullptr},
            {UpdateStep::LOG_IN, nullptr},
            {UpdateStep::INDICATE_UPGRADE, nullptr},
            {UpdateStep::READ_VALIDITY, nullptr},
            {UpdateStep::PLAY_FINAL_RAMP, nullptr},
            {UpdateStep::OPEN_CONNECTION, nullptr},
            {UpdateStep::CHECK_VALIDITY, nullptr},
        };
    }
    // Only reached for a path value outside the enum, which yields an empty plan.
    return {};
}

int applicationPathProgress(bool controlPodStarted, int percent, std::int64_t talvikBytes,
                            std::int64_t controlPodBytes) {
    const std::int64_t totalBytes = talvikBytes + controlPodBytes;
    // Without any bytes there is no share to show; the Talvik update refuses
    // empty images before this matters.
    if (totalBytes <= 0) return 0;
    // Example: talvikBytes 300, controlPodBytes 700 gives a share of 0.3. At percent 50 the bar
    // shows 15 before the pod starts, and 35 + 30 = 65 after it starts.
    const double talvikShare = static_cast<double>(talvikBytes) / static_cast<double>(totalBytes);
    double shown = talvikShare * percent;
    if (controlPodStarted) {
        shown = percent * static_cast<double>(controlPodBytes) / static_cast<double>(totalBytes) +
                talvikShare * 100.0;
    }
    // The int cast truncates, and the clamp keeps a percent outside 0..100 on the bar.
    return std::clamp(static_cast<int>(shown), 0, 100);
}

int bootloaderPathProgress(bool talvikStarted, int percent) {
    // Integer arithmetic. With percent 50 and the Talvik update started: 2250 / 100 = 22, plus 45,
    // shows 67.
    const int shown = percent * 45 / 100 + (talvikStarted ? 45 : 0);
    return std::clamp(shown, 0, 100);
}

bool detectorValidityConfirmed(bool complete, std::uint32_t validFlags, std::uint32_t validMask) {
    // Example: flags 0b111 with mask 0b011 fail here because they are not equal, but pass
    // talvikValidityConfirmed, since 0b111 & 0b011 equals the mask.
    return complete && validMask != 0 && validFlags == validMask;
}

bool talvikValidityConfirmed(bool complete, std::uint32_t validFlags, std::uint32_t validMask) {
    return complete && validMask != 0 && (validFlags & validMask) == validMask;
}

}  // namespace kelo
