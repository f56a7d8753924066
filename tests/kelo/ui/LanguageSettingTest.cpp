// The setting "language" after a load: the file is written only when the
// stored code changes, so that a start in the saved language does not
// rewrite the settings file.
#include <QFileInfo>

#include <gtest/gtest.h>

#include "TranslatedWindowTest.h"
#include "fixtures/FileWriteCounter.h"
#include "fixtures/StoredSettings.h"
#include "kelo/app/Settings.h"
#include "kelo/ui/Translations.h"

namespace kelo {
namespace {

using LanguageSettingTest = test::TranslatedWindowTest;

TEST_F(LanguageSettingTest, TheSettingsFileIsWrittenOnlyWhenTheStoredLanguageChanges) {
    const QString file = settings->path();
    loadTranslations(QStringLiteral("de"), translator, *window, *settings);
    ASSERT_TRUE(QFileInfo::exists(file));

    struct Case {
        const char* what;
        const char* code;
        bool written;
        const char* stored;
    };
    const Case cases[] = {
        {"the stored language again", "de", false, "de"},
        {"another language", "fr", true, "fr"},
        {"that language again", "fr", false, "fr"},
        {"a code outside the table", "it", false, "fr"},
        {"back to the first", "de", true, "de"},
    };
    for (const Case& row : cases) {
        test::FileWriteCounter writes(QFileInfo(file).absolutePath(), QFileInfo(file).fileName());
        if (!writes.available()) GTEST_SKIP() << "no inotify here to count the writes";
        loadTranslations(QString::fromLatin1(row.code), translator, *window, *settings);
        EXPECT_EQ(writes.count() > 0, row.written) << row.what;
        EXPECT_EQ(test::storedSetting(file, QStringLiteral("language")).toString(), row.stored) << row.what;
    }
}

}  // namespace
}  // namespace kelo
