#include "kelo/app/UpdatePageChoice.h"

namespace kelo {

namespace {

// True when versions holds key with a version other than 0.0.0.
bool hasSetVersion(const ComponentVersionMap& versions, int key) {
    return versions.contains(key) && versions.value(key) != Version();
}

// The TELMAR detectors, the only ones whose page warns of an unreadable
// installed version.
bool isCordelDetector(DetectorType type) {
    return type == CORDEL_MODEL_1 || type == CORDEL_MODEL_2 || type == CORDEL_MODEL_3;
}

}  // namespace

UpdatePageChoice chooseUpdatePage(const ComponentVersionMap& installed, std::optional<bool> componentsValid,
                                  DetectorType type, const FirmwareUpdateStateMachine::AvailableFirmware& latest) {
    UpdatePageChoice choice;
    choice.latest = latest;
    // Unknown or invalid components compare as no version at all, so such a
    // detector is always offered the latest firmware.
    if (!componentsValid.has_value()) {
        choice.installed = InstalledVersions::UNAVAILABLE;
    } else if (!*componentsValid) {
        choice.installed = InstalledVersions::INVALID;
    } else {
        choice.current = installed;
    }

    if (compareComponentVersions(choice.current, latest.versions) >= 0) {
        choice.page = UpdatePage::UP_TO_DATE;
        return choice;
    }
    if (latest.requiresDownload) {
        choice.page = UpdatePage::DOWNLOAD;
        choice.showsCurrentVersion = hasSetVersion(choice.current, ComponentKey::ControlPod);
        return choice;
    }
    choice.page = UpdatePage::INSTALL;
    choice.showsCurrentVersion = hasSetVersion(choice.current, ComponentKey::ControlPod) ||
                                 hasSetVersion(choice.current, ComponentKey::Talvik);
    choice.invalidVersionWarning = !choice.showsCurrentVersion && isCordelDetector(type);
    return choice;
}

}  // namespace kelo
