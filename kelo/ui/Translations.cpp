/*
 * Connects the language table with the window and the translator. registerLanguages fills the menu
 * once. showLanguage loads a catalogue and applies its display name, title and flag.
 * loadTranslations does the same and also keeps the choice in the settings.
 */
#include "kelo/ui/Translations.h"

#include <QApplication>
#include <QDebug>
#include <QTranslator>

#include "kelo/app/Languages.h"
#include "kelo/app/Settings.h"
#include "kelo/ui/MainWindow.h"

namespace kelo {

// "fr" gives ":/lang_flags/fr.png"; a resource that is not there yields a null pixmap.
QPixmap languageFlag(const QString& code) { return QPixmap(QStringLiteral(":/lang_flags/%1.png").arg(code)); }

void registerLanguages(MainWindow& window) {
    for (const Translation& row : languages()) {
        const QString code = QString::fromUtf8(row.code);
        window.addLanguage(code, QString::fromUtf8(row.nativeName), languageFlag(code));
    }
}

bool showLanguage(const QString& code, QTranslator& translator, MainWindow& window) {
    // The table is checked first, so an unknown code never reaches the translator and leaves the
    // current catalogue loaded.
    if (findLanguage(code) == nullptr) return false;
    // "de" looks for "quorvel-update-utility_de" in ":/translations", QTranslator adding the ".qm"
    // suffix itself.
    if (!translator.load(QStringLiteral("quorvel-update-utility_") + code, QStringLiteral(":/translations"))) {
        qWarning().noquote() << "Failed to load translations for" << ('"' + code + '"')
                             << "- Were translations generated?";
        return false;
    }
    // Translated only after the load, so the name comes from the catalogue just loaded.
    const QString name = QCoreApplication::translate("Application Name", "Quorvel Update Utility");
    QGuiApplication::setApplicationDisplayName(name);
    window.setWindowTitle(name);
    window.setLanguageFlag(languageFlag(code));
    return true;
}

void loadTranslations(const QString& code, QTranslator& translator, MainWindow& window, SettingsFile& settings) {
    // A failed load stores nothing, so the stored language stays the last one that loaded.
    if (!showLanguage(code, translator, window)) return;
    // Every start loads the stored language again; writing the same value
    // would only rewrite the settings file (a flush to disk) before the
    // window is first shown.
    if (settings.value(Setting::LANGUAGE) == code) return;
    settings.setValue(Setting::LANGUAGE, code);
    settings.save();
}

}  // namespace kelo
