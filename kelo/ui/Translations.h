#pragma once

#include <QPixmap>
#include <QString>

class QTranslator;

namespace kelo {

class MainWindow;
class SettingsFile;

// The flag picture of a language code; empty when there is none.
QPixmap languageFlag(const QString& code);

// Offers every language of the table to the window's language menu, in order.
void registerLanguages(MainWindow& window);

// Loads the catalogue of code into translator. A code outside the table
// changes nothing. On success the display name and the window title are
// taken from the catalogue and the window shows the language's flag; a
// catalogue that does not load leaves the translator empty, with a warning.
// Stores nothing; true when the catalogue was loaded.
bool showLanguage(const QString& code, QTranslator& translator, MainWindow& window);

// showLanguage, and on success the code stored as "language" in the run's
// settings, saved at once when it changed.
void loadTranslations(const QString& code, QTranslator& translator, MainWindow& window, SettingsFile& settings);

}  // namespace kelo
