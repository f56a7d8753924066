#pragma once

#include <QSettings>

#include <memory>

namespace kelo {

// The settings file of the program. Every settings object is opened under
// the same names: organisation "Quorvel" and the application name
// "quorvel-update-utility" with a double quote before and after it (the
// quotes are part of the name, and so of the file's name).
std::unique_ptr<QSettings> openSettings();

extern const char* const settingsOrganisationName;
extern const char* const settingsApplicationName;

}  // namespace kelo
