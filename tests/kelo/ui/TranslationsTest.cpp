/*
 * Tests the translation catalogues and switching language at run time. Each language's Qt Linguist
 * XML source is read into Message records. Its context/source keys are compared with what lupdate
 * extracts from the program's sources, and every translation is checked to keep its placeholders,
 * tags and line breaks. The compiled catalogue embedded under :/translations must return the same
 * texts. LoadTranslationsTest then calls loadTranslations on the shared fixture's window, delivers
 * the posted language change by hand, and checks the stored setting, window title, display name,
 * flag and label texts.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "fixtures/LogCapture.h"
#include "fixtures/StoredSettings.h"
#include "kelo/app/Languages.h"
#include "kelo/app/Settings.h"
#include "kelo/ui/MainWindow.h"
#include "kelo/ui/Translations.h"
#include "tests/kelo/ui/TranslatedWindowTest.h"

namespace kelo {
namespace {

// One message of a Qt Linguist source.
struct Message {
    QString context;
    QString source;
    QString translation;
    // Becomes false when the translation element carries any type attribute; it stays true when no
    // translation element is read.
    bool finished = true;
};

QString sourcePath(const QString& code) {
    // QUORVEL_SOURCE_DIR is a string macro joined to the literal by the preprocessor; %1 takes the
    // language code, so "de" names the file ending in _de.ts.
    return QStringLiteral(QUORVEL_SOURCE_DIR "/resources/translations/quorvel-update-utility_%1.ts").arg(code);
}

std::vector<Message> readLinguistSource(const QString& path) {
    std::vector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        // Only start elements matter; readElementText consumes each element's text up to its end
        // tag.
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("name")) {
            // A context's name element precedes its messages, so each following message takes this
            // context until the next name appears.
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            messages.push_back(Message{context, {}, {}, true});
        } else if (xml.name() == QLatin1String("source")) {
            // Source and translation are attached to the most recent message element.
            messages.back().source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // Read before readElementText, which moves the reader to the end tag, where the start
            // tag's attributes are no longer available.
            messages.back().finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            messages.back().translation = xml.readElementText();
        }
    }
    // atEnd turns true on a parse error, so the loop stops with a partial list and the failure is
    // reported here.
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

std::set<std::pair<QString, QString>> keysOf(const std::vector<Message>& messages) {
    std::set<std::pair<QString, QString>> keys;
    // The set collapses duplicates, so a repeated context/source pair counts once.
    for (const Message& message : messages) keys.insert({message.context, message.source});
    return keys;
}

// The parts a translation must carry over unchanged: the placeholders (in
// any order), the markup tags (in order) and the number of line breaks.
QStringList matches(const QString& text, const QRegularExpression& pattern) {
    QStringList found;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) found.append(it.next().captured());
    return found;
}
QStringList placeholders(const QString& text) {
    // Matches both %1 and the locale-aware %L1. Sorting makes the comparison ignore order, because
    // a translation may reorder its arguments, as in "%2 of %1" against "%1 of %2".
    QStringList found = matches(text, QRegularExpression(QStringLiteral("%L?[0-9]+")));
    found.sort();
    return found;
}
// Left unsorted, so tags must appear in the same order as in the source.
QStringList tags(const QString& text) { return matches(text, QRegularExpression(QStringLiteral("<[^>]*>"))); }

QStringList codes() {
    QStringList list;
    for (const Translation& row : languages()) list.append(QString::fromLatin1(row.code));
    return list;
}

TEST(TranslationCataloguesTest, TheLinguistSourcesAreThoseOfTheListedLanguages) {
    // a source left behind by a language taken off the list is compiled by nothing
    QStringList expected;
    // Only the sorted file names are compared, so a stray or missing .ts file shows up in the
    // joined strings.
    for (const QString& code : codes()) expected.append(QFileInfo(sourcePath(code)).fileName());
    expected.sort();
    // The folder is taken from the English source's path, so all catalogues are expected side by
    // side there.
    const QDir folder(QFileInfo(sourcePath(QStringLiteral("en"))).absolutePath());
    EXPECT_EQ(folder.entryList({QStringLiteral("*.ts")}, QDir::Files, QDir::Name).join(QLatin1Char(' ')).toStdString(),
              expected.join(QLatin1Char(' ')).toStdString());
}

TEST(TranslationCataloguesTest, EveryLanguageHoldsExactlyTheTextsTheProgramTranslates) {
    // lupdate reads the window, its form, the dialogs and start-up the way the
    // build's update_translations target does; its list is what the program
    // asks the translator for.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString scanned = folder.filePath(QStringLiteral("scanned.ts"));
    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(QUORVEL_SOURCE_DIR));
    // Scans kelo/ui and program under the source root; -no-obsolete and -locations none limit the
    // output to live keys without source positions.
    lupdate.start(QStringLiteral(QUORVEL_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
                   QStringLiteral("none"), QStringLiteral("-I"), QStringLiteral(QUORVEL_SOURCE_DIR),
                   QStringLiteral("kelo/ui"), QStringLiteral("program"), QStringLiteral("-ts"), scanned});
    ASSERT_TRUE(lupdate.waitForFinished(60000));
    // The exit code is checked only after the one-minute wait succeeds; stderr is attached to the
    // failure.
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
    const auto expected = keysOf(readLinguistSource(scanned));

    std::set<QString> contexts;
    for (const auto& key : expected) contexts.insert(key.first);
    // Pins the set of translating contexts, so text added under a new context fails here until
    // this list and every catalogue include it.
    EXPECT_EQ(contexts, (std::set<QString>{"AboutDialog", "ActivityIndicator", "Application Name", "MainWindow",
                                           "QCoreApplication", "kelo::MainWindow"}));
    for (const QString& code : codes()) {
        const auto keys = keysOf(readLinguistSource(sourcePath(code)));
        // Checked both ways: every scanned key must appear once in each catalogue, and every
        // catalogue key must be one lupdate still finds.
        for (const auto& key : expected) {
            EXPECT_EQ(keys.count(key), 1U) << code.toStdString() << " lacks " << key.first.toStdString() << " / "
                                           << key.second.toStdString();
        }
        for (const auto& key : keys) {
            EXPECT_EQ(expected.count(key), 1U) << code.toStdString() << " holds the unused "
                                               << key.first.toStdString() << " / " << key.second.toStdString();
        }
    }
}

TEST(TranslationCataloguesTest, EveryTextIsTranslatedKeepingPlaceholdersMarkupAndLineBreaks) {
    for (const QString& code : codes()) {
        for (const Message& message : readLinguistSource(sourcePath(code))) {
            const std::string where =
                code.toStdString() + " " + message.context.toStdString() + " / " + message.source.toStdString();
            EXPECT_TRUE(message.finished) << where;
            // English is the source language, so its catalogue repeats each source text exactly.
            if (code == QLatin1String("en")) {
                EXPECT_EQ(message.translation, message.source) << where;
                continue;
            }
            EXPECT_FALSE(message.translation.isEmpty()) << where;
            // A translation identical to its source counts as untranslated, so every text in a
            // non-English catalogue must differ from its source.
            EXPECT_NE(message.translation, message.source) << where;
            EXPECT_EQ(placeholders(message.translation), placeholders(message.source)) << where;
            EXPECT_EQ(tags(message.translation), tags(message.source)) << where;
            EXPECT_EQ(message.translation.count(QLatin1Char('\n')), message.source.count(QLatin1Char('\n'))) << where;
        }
    }
}

TEST(TranslationCataloguesTest, EveryCompiledCatalogueIsEmbeddedAndAnswersAsItsSource) {
    for (const QString& code : codes()) {
        QTranslator translator;
        // Loads the .qm for the code from the resource folder, which proves the compiled catalogue
        // is embedded; a failed load stops the test.
        ASSERT_TRUE(translator.load(QStringLiteral("quorvel-update-utility_") + code, QStringLiteral(":/translations")))
            << code.toStdString();
        for (const Message& message : readLinguistSource(sourcePath(code))) {
            EXPECT_EQ(translator.translate(message.context.toUtf8().constData(), message.source.toUtf8().constData()),
                      message.translation)
                << code.toStdString() << " " << message.source.toStdString();
        }
    }
}

// A load posts the language change to the application, which posts it on to
// every top-level window: two rounds of posted events.
void deliverLanguageChange() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}

// loadTranslations against a window on the fakes, with the settings file in
// a folder of the test's own.
class LoadTranslationsTest : public test::TranslatedWindowTest {
protected:
    std::string text(const char* name) const {
        return window->findChild<QLabel*>(QLatin1String(name))->text().toStdString();
    }
    QString storedLanguage() const {
        return test::storedSetting(settings->path(), QStringLiteral("language")).toString();
    }
    bool flagShown() const {
        // The flag is the pixmap on languageLabel, and a null pixmap means no flag is shown.
        return !window->findChild<QLabel*>(QStringLiteral("languageLabel"))->pixmap(Qt::ReturnByValue).isNull();
    }

};

TEST_F(LoadTranslationsTest, ALanguageIsStoredNamesTheWindowAndReachesTheFormAndTheWindowsOwnTexts) {
    window->setMarketingMode(true);  // so the window sets its own texts on the change
    loadTranslations(QStringLiteral("de"), translator, *window, *settings);
    deliverLanguageChange();

    EXPECT_EQ(storedLanguage(), "de");
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Quorvel Update-Dienstprogramm"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString::fromUtf8("Quorvel Update-Dienstprogramm"));
    EXPECT_TRUE(flagShown());
    // the form (context "MainWindow"), the window's own texts ("kelo::MainWindow")
    // and the download label ("QCoreApplication")
    EXPECT_EQ(text("labelConnectADetectorToCheckForUpdates"), "Schließen Sie ein Gerät an, um nach Updates zu suchen");
    // The German catalogue puts a space before the percent sign; the Japanese one checked below
    // does not.
    EXPECT_EQ(text("installPageProgressLabel"), "Installationsfortschritt (20 %)");
    const QString download = QString::fromStdString(text("dlAvailPageDlAndInstallButtonLabel"));
    // Only the ends are fixed, because the middle holds the formatted size, whose decimal
    // separator this test does not pin.
    EXPECT_TRUE(download.startsWith(QStringLiteral("<b>HERUNTERLADEN UND INSTALLIEREN</b> (3")) &&
                download.endsWith(QStringLiteral("50 MB)")))
        << download.toStdString();

    loadTranslations(QStringLiteral("ja"), translator, *window, *settings);
    deliverLanguageChange();
    EXPECT_EQ(storedLanguage(), "ja");
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Quorvel アップデートユーティリティ"));
    EXPECT_EQ(text("installPageProgressLabel"), "インストールの進行状況 (20%)");
}

TEST_F(LoadTranslationsTest, ACodeOutsideTheTableChangesNothing) {
    // French is loaded first, so an unchanged window and setting can be recognised after each
    // rejected code.
    loadTranslations(QStringLiteral("fr"), translator, *window, *settings);
    deliverLanguageChange();
    test::LogCapture log;
    // Upper case, a language not in the table, an empty code and a region-qualified code are each
    // rejected, because codes must match the table exactly.
    for (const char* code : {"FR", "it", "", "de_DE"}) {
        loadTranslations(QString::fromLatin1(code), translator, *window, *settings);
        deliverLanguageChange();
        EXPECT_EQ(storedLanguage(), "fr") << code;
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Utilitaire de mise à jour Quorvel")) << code;
        EXPECT_EQ(text("labelInstallationFailed"), "Échec de l'installation.") << code;
    }
    // Rejected codes also write nothing to the log.
    EXPECT_TRUE(log.texts().isEmpty());
}

TEST_F(LoadTranslationsTest, AStoredLanguageOutsideTheTableShowsNoFlagAndNoText) {
    // as start-up does it: every language offered, then the stored one loaded
    registerLanguages(*window);
    for (const char* code : {"xx", "DE"}) {
        settings->setValue(Setting::LANGUAGE, QString::fromLatin1(code));
        ASSERT_TRUE(settings->save());
        // The stored code takes part in choosing the language, alongside the system-style name
        // "de-DE".
        loadTranslations(initialLanguage(*settings, QStringLiteral("de-DE")), translator, *window, *settings);
        deliverLanguageChange();
        const auto* label = window->findChild<QLabel*>(QStringLiteral("languageLabel"));
        // The label stays visible but empty: an unknown stored language shows neither a flag nor a
        // name, and the stored value itself is left as it was.
        EXPECT_FALSE(label->isHidden()) << code;
        EXPECT_EQ(label->text().toStdString(), "") << code;
        EXPECT_FALSE(flagShown()) << code;
        EXPECT_EQ(storedLanguage(), code);
    }
}

TEST_F(LoadTranslationsTest, EnglishLoadsItsOwnCatalogue) {
    loadTranslations(QStringLiteral("ko"), translator, *window, *settings);
    // Loaded right after Korean with no delivery in between. A non-empty translator shows that
    // English loads a catalogue of its own rather than just clearing the Korean one.
    loadTranslations(QStringLiteral("en"), translator, *window, *settings);
    deliverLanguageChange();
    EXPECT_FALSE(translator.isEmpty());
    EXPECT_EQ(storedLanguage(), "en");
    EXPECT_EQ(window->windowTitle(), "Quorvel Update Utility");
    EXPECT_EQ(text("labelInstallationFailed"), "Installation failed.");
}

}  // namespace
}  // namespace kelo
