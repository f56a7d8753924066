/*
 * Checks three language helpers against tables of cases: which environment variable gives the
 * interface locale name, how the starting language is chosen from a settings file and a locale
 * name, and exact lookup of a language by code. ScopedEnvironment clears the four locale variables
 * before each case and restores their earlier state when the case ends. A case therefore sees only
 * the variables it names, and the process environment is left as it was found. A failing row is
 * reported by its name.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "kelo/app/Languages.h"
#include "kelo/app/Settings.h"

namespace kelo {
namespace {

// Sets environment variables for one test and restores them afterwards.
class ScopedEnvironment {
public:
    // All four variables are saved and unset before the case's values are put in, so a variable
    // set in the shell running the tests cannot win over the ones a case sets.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            // Both the value and whether the variable existed are kept, because an absent variable
            // and one set to an empty string are restored differently.
            saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
        for (const auto& value : values) qputenv(value.first, value.second);
    }
    ~ScopedEnvironment() {
        for (const auto& entry : saved_) {
            // A variable that was absent before is unset again rather than set to an empty value.
            if (entry.set) {
                qputenv(entry.name, entry.value);
            } else {
                qunsetenv(entry.name);
            }
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    std::vector<Saved> saved_;
};

TEST(LanguagesTest, TheInterfaceLocaleComesFromTheFirstVariableThatNamesALanguage) {
    const struct {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> environment;
        const char* expected;
    } cases[] = {
        {"LANGUAGE list first entry", {{"LANGUAGE", "pt_BR:pt"}, {"LANG", "de_DE.UTF-8"}}, "pt_BR"},
        {"LC_ALL over LANG", {{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "ja_JP.UTF-8"},
        {"C is no language", {{"LC_ALL", "C"}, {"LC_MESSAGES", "ko_KR.UTF-8"}}, "ko_KR.UTF-8"},
        {"POSIX and C.UTF-8 are none", {{"LC_ALL", "POSIX"}, {"LC_MESSAGES", "C.UTF-8"}, {"LANG", "fr_FR"}}, "fr_FR"},
    };
    // In the third row LC_ALL is C, which names no language, so the search moves on to LC_MESSAGES
    // and returns ko_KR.UTF-8 whole; only the LANGUAGE list in the first row is cut at its first
    // colon.
    for (const auto& c : cases) {
        // The guard lives for one loop pass, so each case starts from the cleared environment and
        // not from the previous case's variables.
        const ScopedEnvironment environment(c.environment);
        EXPECT_EQ(userInterfaceLocaleName(), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST(LanguagesTest, TheInitialLanguageIsTheStoredOneElseTheInterfaceLanguageElseEnglish) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    const struct {
        const char* name;
        const char* stored;  // null: no "language" key
        const char* locale;
        const char* expected;
    } cases[] = {
        {"German interface", nullptr, "de_DE.UTF-8", "de"},
        {"Chinese, mainland", nullptr, "zh_CN", "zh"},
        {"Chinese, Taiwan", nullptr, "zh_TW.UTF-8", "zh"},
        {"Italian is not offered", nullptr, "it_IT", "en"},
        {"no interface language", nullptr, "", "en"},
        {"upper case is no code", nullptr, "DE_de", "en"},
        {"the stored language wins", "ja", "de_DE", "ja"},
        {"a stored text is passed on as it is", "DE", "fr_FR", "DE"},
    };
    for (const auto& c : cases) {
        // The settings file is removed before each row so a language stored by an earlier row
        // cannot leak into a row that stores none.
        QFile::remove(path);
        SettingsFile settings(path);
        if (c.stored != nullptr) settings.setValue(Setting::LANGUAGE, QString::fromLatin1(c.stored));
        // Per the rows, a locale's language code counts only if it is offered, so zh_TW.UTF-8
        // gives zh while it_IT falls back to en. A stored value is returned unchanged even when,
        // like DE, it is no valid code.
        EXPECT_EQ(initialLanguage(settings, QString::fromLatin1(c.locale)), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST(LanguagesTest, CodesAreFoundExactly) {
    ASSERT_NE(findLanguage(QStringLiteral("ja")), nullptr);
    EXPECT_STREQ(findLanguage(QStringLiteral("ja"))->nativeName, "日本語");
    // a name runs to the end of its row, spaces and all
    ASSERT_NE(findLanguage(QStringLiteral("mn")), nullptr);
    EXPECT_STREQ(findLanguage(QStringLiteral("mn"))->nativeName, "Монгол хэл");
    // Lookup is case-sensitive: JA finds nothing although ja does, and it is absent from the table
    // altogether.
    EXPECT_EQ(findLanguage(QStringLiteral("JA")), nullptr);
    EXPECT_EQ(findLanguage(QStringLiteral("it")), nullptr);
}

}  // namespace
}  // namespace kelo
