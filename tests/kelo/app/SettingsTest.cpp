#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

#include <unistd.h>

#include "fixtures/ChildProcess.h"
#include "fixtures/Fifo.h"
#include "fixtures/FileContents.h"
#include "fixtures/LogCapture.h"
#include "kelo/app/Settings.h"

namespace kelo {
namespace {

// A settings file as a user has it: the program's own keys and the key
// overrides of the "keys" group, about a kilobyte in all.
QByteArray userSettings() {
    QByteArray bytes = "[General]\nclean_shutdown=true\nlanguage=de\nlog_file_number=2\n\n[keys]\n";
    for (const char* kind : {"OSL2CPM1", "OSL2CPM2", "OSL2CRA1", "OSL2CRN1"}) {
        for (const char* set : {"first", "second"}) {
            bytes += QByteArray("block_key/") + set + '/' + kind + '=' + QByteArray(64, 'a') + '\n';
        }
    }
    for (int model = 1; model <= 4; ++model) {
        bytes += "device_password/corran_model_" + QByteArray::number(model) + '=' + QByteArray(32, 'b') + '\n';
    }
    return bytes;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("\"quorvel-update-utility\".ini"));
    }
    QStringList folderEntries() const {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder;
    QString path;
};

TEST_F(SettingsTest, TheFileIsWrittenAsQtsOwnIniWriterWritesIt) {
    ASSERT_TRUE(test::writeFileContents(path, userSettings()));
    const QString byQt = folder.filePath(QStringLiteral("by-qt.ini"));
    ASSERT_TRUE(test::writeFileContents(byQt, userSettings()));
    const QByteArray geometry("\x01\xd9\xd0\xcb\x00\x03\x00\x00\n\"=", 12);
    {
        SettingsFile settings(path);
        EXPECT_EQ(settings.value(QStringLiteral("keys/device_password/corran_model_3")).toString(),
                  QString(32, QLatin1Char('b')));
        settings.setValue(QStringLiteral("clean_shutdown"), false);
        settings.setValue(QStringLiteral("window_geometry"), geometry);
        settings.setValue(QStringLiteral("last_log_file_path"), QStringLiteral("/home/a user/log_3"));
        EXPECT_TRUE(settings.save());
    }
    {
        QSettings settings(byQt, QSettings::IniFormat);
        settings.setValue(QStringLiteral("clean_shutdown"), false);
        settings.setValue(QStringLiteral("window_geometry"), geometry);
        settings.setValue(QStringLiteral("last_log_file_path"), QStringLiteral("/home/a user/log_3"));
    }
    EXPECT_EQ(test::fileContents(path), test::fileContents(byQt));
    EXPECT_EQ(SettingsFile(path).value(QStringLiteral("window_geometry")).toByteArray(), geometry);
    EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("\"quorvel-update-utility\".ini"), QStringLiteral("by-qt.ini")}));
}

TEST_F(SettingsTest, ASaveKeepsWhatAnotherSettingsObjectSavedMeanwhile) {
    SettingsFile longLived(path);
    longLived.setValue(QStringLiteral("clean_shutdown"), false);
    ASSERT_TRUE(longLived.save());
    {
        SettingsFile language(path);
        language.setValue(QStringLiteral("language"), QStringLiteral("ja"));
    }
    longLived.setValue(QStringLiteral("clean_shutdown"), true);
    ASSERT_TRUE(longLived.save());

    const SettingsFile read(path);
    EXPECT_EQ(read.value(QStringLiteral("language")).toString(), QStringLiteral("ja"));
    EXPECT_TRUE(read.value(QStringLiteral("clean_shutdown")).toBool());
}

// Qt reads a settings file again only when its size or its modification
// time (to the millisecond) changed, and two rewrites of the same size can
// follow each other within a millisecond. Each rewrite therefore leaves the
// file's time past the old one's; an old time ahead of the clock shows it.
TEST_F(SettingsTest, ARewriteOfTheSameSizeMovesTheFilesTimePastTheOldOne) {
    SettingsFile(path).setValue(QStringLiteral("language"), QStringLiteral("de"));
    const QDateTime ahead = QDateTime::currentDateTime().addSecs(3600);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(ahead, QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(SettingsFile(path).value(QStringLiteral("language")).toString(), QStringLiteral("de"));
    const qint64 size = QFileInfo(path).size();

    SettingsFile(path).setValue(QStringLiteral("language"), QStringLiteral("ja"));
    EXPECT_EQ(QFileInfo(path).size(), size);
    EXPECT_GT(QFileInfo(path).lastModified(), ahead);
    EXPECT_EQ(SettingsFile(path).value(QStringLiteral("language")).toString(), QStringLiteral("ja"));
}

// A disk that fills while the settings are saved: the test stands in a
// file-size limit for it, below the size of the new file.
TEST_F(SettingsTest, AFullDiskLeavesTheOldFileByteForByteAndSaysWhyOnce) {
    const QByteArray old = userSettings();
    ASSERT_TRUE(test::writeFileContents(path, old));
    EXPECT_TRUE(test::inChildProcess([&] {
        if (!test::limitFileSize(old.size() + 16)) return false;
        test::LogCapture log;
        SettingsFile settings(path);
        settings.setValue(QStringLiteral("last_log_file_path"), QString(200, QLatin1Char('p')));
        const bool saved = settings.save();
        settings.setValue(QStringLiteral("clean_shutdown"), false);
        const bool savedAgain = settings.save();
        return !saved && !savedAgain &&
               // what was read stays for the run
               settings.value(QStringLiteral("keys/block_key/first/OSL2CPM1")).toString() == QString(64, 'a') &&
               log.texts() == QStringList{QStringLiteral("Settings file \"%1\" could not be saved, left unchanged - "
                                                         "File too large")
                                              .arg(path)};
    }));
    EXPECT_EQ(test::fileContents(path), old);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("\"quorvel-update-utility\".ini")});
}

// A FIFO in place of the settings file would block the read until something
// wrote to it. The watchdog ends the child should it block.
TEST_F(SettingsTest, AFileThatIsNotRegularIsNeitherReadNorReplaced) {
    ASSERT_TRUE(test::makeFifo(path));
    ASSERT_TRUE(test::inWatchedChildProcess(std::chrono::seconds(30), [&] {
        test::LogCapture log;
        SettingsFile settings(path);
        const bool empty = !settings.contains(QStringLiteral("language"));
        settings.setValue(QStringLiteral("language"), QStringLiteral("de"));
        return empty && !settings.save() && log.texts().isEmpty() &&
               settings.problem() == QStringLiteral("Settings file \"%1\" is not a regular file, starting with the "
                                                    "default settings and leaving it unchanged")
                                         .arg(path);
    }));
    EXPECT_FALSE(QFileInfo(path).isFile());
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("\"quorvel-update-utility\".ini")});
}

// The tests may run as root, who reads anything, so the child gives up its
// privileges first.
TEST_F(SettingsTest, AFileThatCannotBeReadIsNotReplaced) {
    const QByteArray old = userSettings();
    ASSERT_TRUE(test::writeFileContents(path, old));
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                         QFileDevice::WriteOther | QFileDevice::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner | QFileDevice::WriteOther));
    EXPECT_TRUE(test::inChildProcess([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return false;
        SettingsFile settings(path);
        settings.setValue(QStringLiteral("language"), QStringLiteral("ja"));
        return !settings.save() && settings.problem() == QStringLiteral("Settings file \"%1\" cannot be read, starting "
                                                                        "with the default settings and leaving it "
                                                                        "unchanged")
                                                             .arg(path);
    }));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(test::fileContents(path), old);
}

TEST(SettingsPathTest, TheFileLiesBelowTheRootInTheOrganisationFolder) {
    setSettingsRoot(QStringLiteral("/somewhere/data"));
    EXPECT_EQ(settingsFilePath(), QStringLiteral("/somewhere/data/Quorvel/\"quorvel-update-utility\".ini"));
    setSettingsRoot(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

}  // namespace
}  // namespace kelo
