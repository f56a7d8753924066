#include "kelo/app/Settings.h"

namespace kelo {

const char* const settingsOrganisationName = "Quorvel";
const char* const settingsApplicationName = "\"quorvel-update-utility\"";

std::unique_ptr<QSettings> openSettings() {
    return std::make_unique<QSettings>(QString::fromLatin1(settingsOrganisationName),
                                       QString::fromLatin1(settingsApplicationName));
}

}  // namespace kelo
