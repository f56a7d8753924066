#pragma once

#include <cstdint>
#include <vector>

#include "kelo/core/Version.h"
#include "kelo/install/UserSettingsRecordVersionTable.h"

namespace kelo {

// Where the relocation at the start of an installation found the control pod.
enum class UpdatePath : std::uint8_t { FROM_APPLICATION, FROM_BOOTLOADER };

// The steps of the combined control-pod and Talvik installation. Each one
// starts one operation and waits for its result, except the three marked as
// immediate, which do their work at once and go straight on.
enum class UpdateStep : std::uint8_t {
    INDICATE_UPGRADE,      // show the upgrade indication on the control pod
    UPDATE_TALVIK,         // put and check the Talvik images behind the pod
    STORE_SETTINGS,        // have the pod store its settings record before a downgrade
    TRANSFER_CONTROL_POD,  // put the control-pod image through the bootloader
    LOG_IN,                // operator login on the pod's application
    RESET_TO_APPLICATION,  // restart the pod from its bootloader into its application
    WAIT_FOR_RESTART,      // immediate: give the restarting pod time to leave the bus
    RELOCATE,              // find the pod again after its restart
    READ_VALIDITY,         // read the upgradeable-component validity
    PLAY_FINAL_RAMP,       // immediate: progress 90 to 100 at a steady pace
    OPEN_CONNECTION,       // immediate: the installation fails when the pod cannot be reached
    CHECK_VALIDITY,        // finish: clear up and succeed, or reset to the bootloader and fail
};

struct PlannedStep {
    UpdateStep step;
    // The debug line the step writes when it begins; null for none.
    const char* debugText;
};

// The steps of an installation in the order they run. The application path
// updates the Talvik sub-system while the pod still runs its old application
// and moves the pod through its bootloader last; the bootloader path puts
// the control-pod image first, because the pod is already in its bootloader,
// and only then updates the Talvik sub-system.
//
// When the control-pod change needs its settings record stored
// (settingsStoreNeeded), the application path stores it before anything on
// the detector is changed: a store that fails or is declined then ends the
// installation with both the pod and the Talvik sub-system as they were,
// rather than with a Talvik sub-system already on the new version that every
// retry would update again and stop at the same point.
std::vector<PlannedStep> updatePlan(UpdatePath path, bool settingsStoreFirst = false);

// The share of the whole installation shown while one operation of the
// application path reports `percent` of its own work: the Talvik sub-system
// takes the first talvikBytes / (talvikBytes + controlPodBytes) of the bar,
// the control pod the rest. Truncated toward zero, within 0 to 100.
int applicationPathProgress(bool controlPodStarted, int percent, std::int64_t talvikBytes,
                            std::int64_t controlPodBytes);

// The same for the bootloader path: the control-pod put fills 0 to 45, the
// Talvik update 45 to 90; the final ramp covers the rest.
int bootloaderPathProgress(bool talvikStarted, int percent);

// The two rules by which an upgradeable-component validity answer confirms
// an update. Both need a completed check that names at least one component
// (a non-zero mask); an unfinished check or an empty mask proves nothing.
//
// The detector's, for the whole installation: the valid flags are exactly
// the components the mask names, so a flag beyond the mask fails it.
bool detectorValidityConfirmed(bool complete, std::uint32_t validFlags, std::uint32_t validMask);
// The Talvik sub-system's, after its own update: every component the mask
// names is valid, whatever flags it reports beyond the mask.
bool talvikValidityConfirmed(bool complete, std::uint32_t validFlags, std::uint32_t validMask);

}  // namespace kelo
