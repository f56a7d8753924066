#pragma once

#include <QString>

#include <array>

#include "kelo/app/LanguageRows.h"  // made by the build from resources/languages.txt

namespace kelo {

class SettingsFile;

// One language the interface is shown in: its code (two lower-case letters,
// also the suffix of its translation catalogue and flag picture) and its own
// name in UTF-8.
struct Translation {
    const char* code;
    const char* nativeName;
};

constexpr std::size_t languageCount = QUORVEL_LANGUAGE_COUNT;

// The languages in menu order, English first: the rows of
// resources/languages.txt, the one list of them.
const std::array<Translation, languageCount>& languages();

// The row of code (exact, case-sensitive), or null.
const Translation* findLanguage(const QString& code);

// The user's interface language as a locale name ("de_DE.UTF-8", "pt_BR",
// "de"), or empty when none is known: the first set of LANGUAGE (its first
// entry), LC_ALL, LC_MESSAGES and LANG that names a language ("C" and "POSIX"
// do not), else the system locale's name.
QString userInterfaceLocaleName();

// The language to load at start: the stored "language" whatever it holds,
// else the table code equal to the first two characters of the interface
// locale name, else "en".
QString initialLanguage(const SettingsFile& settings, const QString& interfaceLocaleName);

}  // namespace kelo
