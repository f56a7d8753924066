/*
 * Picks the interface language. It searches a fixed table of translations by code and takes the
 * locale name from the environment or the system. The first choice comes from the saved setting,
 * or else from the two-letter prefix of that locale.
 */
#include "kelo/app/Languages.h"

#include <QLocale>

#include "kelo/app/Settings.h"

namespace kelo {

namespace {

// findLanguage searches it in row order, so with duplicate codes the first row wins.
const std::array<Translation, languageCount> table = {{QUORVEL_LANGUAGE_ROWS}};

// Rejects empty names and the C, "C.*" and POSIX locales, which name no language.
bool namesALanguage(const QString& locale) {
    return !locale.isEmpty() && locale != QLatin1String("C") && !locale.startsWith(QLatin1String("C.")) &&
           locale != QLatin1String("POSIX");
}

}  // namespace

const std::array<Translation, languageCount>& languages() { return table; }

const Translation* findLanguage(const QString& code) {
    for (const Translation& row : table) {
        if (code == QLatin1String(row.code)) return &row;
    }
    return nullptr;
}

QString userInterfaceLocaleName() {
    // LANGUAGE is a priority list ("pt_BR:pt"); the others hold one name.
    const QString languageList = qEnvironmentVariable("LANGUAGE").section(QLatin1Char(':'), 0, 0);
    // Checked in order; the first that names a language wins, so LANGUAGE overrides LC_ALL, then
    // LC_MESSAGES, then LANG.
    for (const QString& candidate : {languageList, qEnvironmentVariable("LC_ALL"),
                                     qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG")}) {
        if (namesALanguage(candidate)) return candidate;
    }
    const QString system = QLocale::system().name();
    return namesALanguage(system) ? system : QString();
}

QString initialLanguage(const SettingsFile& settings, const QString& interfaceLocaleName) {
    if (settings.contains(Setting::LANGUAGE)) return settings.value(Setting::LANGUAGE).toString();
    const QString prefix = interfaceLocaleName.left(2);
    // E.g. "pt_BR" gives "pt", used only when the table has that code; otherwise "en".
    if (prefix.size() == 2 && findLanguage(prefix) != nullptr) return prefix;
    return QStringLiteral("en");
}

}  // namespace kelo
