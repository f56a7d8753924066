// The program's settings keys: what a reader gets from a file that lacks
// them, and that each key takes values of its own type only.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

#include "fixtures/FileContents.h"
#include "fixtures/StoredSettings.h"
#include "kelo/app/Settings.h"

namespace kelo {
namespace {

TEST(SettingKeysTest, AFileWithoutTheKeysGivesEachKeysDefault) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    ASSERT_TRUE(test::writeFileContents(path, "[keys]\nblock_key/first/OSL2CPM1=00\n"));
    const SettingsFile settings(path);
    const struct {
        Setting setting;
        const char* name;
        QVariant expected;  // invalid: read only when present
    } cases[] = {
        {Setting::CLEAN_SHUTDOWN, "clean_shutdown", true},
        {Setting::LAST_LOG_FILE_PATH, "last_log_file_path", QString()},
        {Setting::LOG_FILE_NUMBER, "log_file_number", 5},
        {Setting::LANGUAGE, "language", QVariant()},
        {Setting::WINDOW_GEOMETRY, "window_geometry", QVariant()},
        {Setting::UPDATE_SERVER, "update_server", QStringLiteral("https://updates.quorvel.example/firmware")},
        {Setting::NS_APP_SLEEP_DISABLED, "NSAppSleepDisabled", QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settingName(c.setting), QLatin1String(c.name));
        EXPECT_FALSE(settings.contains(c.setting));
        EXPECT_EQ(settings.value(c.setting), c.expected);
        EXPECT_EQ(settings.value(c.setting).userType(), c.expected.userType());
    }
}

// Each key takes values of its own type only, and the names are the file's.
TEST(SettingKeysTest, AValueOfAnotherTypeIsRefused) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    {
        SettingsFile settings(path);
        EXPECT_THROW(settings.setValue(Setting::LOG_FILE_NUMBER, QStringLiteral("3")), std::invalid_argument);
        EXPECT_THROW(settings.setValue(Setting::CLEAN_SHUTDOWN, 0), std::invalid_argument);
        EXPECT_THROW(settings.setValue(Setting::WINDOW_GEOMETRY, QStringLiteral("x")), std::invalid_argument);
        settings.setValue(Setting::LOG_FILE_NUMBER, 3);
        settings.setValue(Setting::CLEAN_SHUTDOWN, false);
        ASSERT_TRUE(settings.save());
    }
    EXPECT_EQ(test::fileContents(path), "[General]\nclean_shutdown=false\nlog_file_number=3\n");
}

}  // namespace
}  // namespace kelo
