#include "kelo/app/Settings.h"

namespace kelo {

const char* const settingsOrganisationName = "Quorvel";
const char* const settingsApplicationName = "\"quorvel-update-utility\"";

std::unique_ptr<QSettings> openSettings() {
    // The format is named: the two-name constructor would take the native one.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QString::fromLatin1(settingsOrganisationName),
                                       QString::fromLatin1(settingsApplicationName));
}

}  // namespace kelo
