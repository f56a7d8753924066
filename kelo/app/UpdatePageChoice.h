#pragma once

#include <optional>

#include "kelo/app/FirmwareUpdateStateMachine.h"
#include "kelo/core/ComponentVersionMap.h"
#include "kelo/core/DetectorType.h"

namespace kelo {

// The page a single identified detector gets once the firmware that fits it
// is listed.
enum class UpdatePage {
    UP_TO_DATE,  // nothing newer than what the detector runs
    INSTALL,     // a newer firmware in the catalogue
    DOWNLOAD,    // a newer firmware to download first
};

// How the detector's installed versions entered the comparison.
enum class InstalledVersions {
    COMPARED,     // its components are valid: compared as reported
    UNAVAILABLE,  // their validity is not known: left out
    INVALID,      // a component is not valid: left out
};

struct UpdatePageChoice {
    UpdatePage page = UpdatePage::UP_TO_DATE;
    InstalledVersions installed = InstalledVersions::COMPARED;
    // The installed versions as compared; empty when they were left out,
    // which makes every listed firmware newer.
    ComponentVersionMap current;
    // The newest listed firmware.
    FirmwareUpdateStateMachine::AvailableFirmware latest;
    // The page shows the current versions: the install page when the control
    // pod or the Talvik sub-system has a version other than 0.0.0, the
    // download page when the control pod has one, the up-to-date page always.
    bool showsCurrentVersion = true;
    // The install page asks to check the coil and the batteries: a TELMAR
    // detector without a version to show.
    bool invalidVersionWarning = false;
};

// The page for a detector with the installed versions, the validity of its
// components (none when unknown) and the type given, when latest is the
// newest listed firmware. A pure function of its arguments.
UpdatePageChoice chooseUpdatePage(const ComponentVersionMap& installed, std::optional<bool> componentsValid,
                                  DetectorType type, const FirmwareUpdateStateMachine::AvailableFirmware& latest);

}  // namespace kelo
