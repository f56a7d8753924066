#include "kelo/app/Settings.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtures/ChildProcess.h"
#include "fixtures/Fifo.h"
#include "fixtures/FileContents.h"
#include "fixtures/LogCapture.h"
#include "fixtures/ScopedPermissionChecks.h"
#include "fixtures/ScopedTimeBase.h"
#include "fixtures/StoredSettings.h"
#include "kelo/app/IniText.h"
#include "kelo/app/KeySettings.h"
#include "vesk/KeyMaterial.h"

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
        path = folder.filePath(settingsName);
    }
    QStringList folderEntries() const {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    const QString settingsName = QStringLiteral("\"quorvel-update-utility\".ini");
    // the lock file that every save takes; it holds nothing and stays
    const QString lockName = settingsName + QStringLiteral(".lock");
    QTemporaryDir folder;
    QString path;
};

// The program's own keys are written as Qt writes them, in Qt's order, right
// below the file's "[General]" heading; the user's key settings, in the form
// the user wrote them, stay byte for byte.
TEST_F(SettingsTest, TheUsersLinesStayAsTheyAreAndTheProgramsKeysAreWrittenAsQtWritesThem) {
    ASSERT_TRUE(test::writeFileContents(path, userSettings()));
    const QByteArray geometry("\x01\xd9\xd0\xcb\x00\x03\x00\x00\n\"=", 12);
    {
        SettingsFile settings(path);
        EXPECT_EQ(settings.value(QStringLiteral("keys/device_password/corran_model_3")).toString(),
                  QString(32, QLatin1Char('b')));
        settings.setValue(Setting::CLEAN_SHUTDOWN, false);
        settings.setValue(Setting::WINDOW_GEOMETRY, geometry);
        settings.setValue(Setting::LAST_LOG_FILE_PATH, QStringLiteral("/home/a user/log_3"));
        EXPECT_TRUE(settings.save());
    }
    QByteArray expected = userSettings();
    expected.replace("clean_shutdown=true\n",
                     "clean_shutdown=false\nlast_log_file_path=/home/a user/log_3\n"
                     "window_geometry=\"@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x3\\0\\0\\n\\\"=\\0)\"\n");
    EXPECT_EQ(test::fileContents(path).toStdString(), expected.toStdString());
    EXPECT_EQ(test::storedSetting(path, QStringLiteral("window_geometry")).toByteArray(), geometry);
    EXPECT_EQ(folderEntries(), (QStringList{settingsName, lockName}));
}

TEST_F(SettingsTest, ASaveKeepsWhatAnotherProgramSavedMeanwhile) {
    SettingsFile longLived(path);
    longLived.setValue(Setting::CLEAN_SHUTDOWN, false);
    ASSERT_TRUE(longLived.save());
    {
        SettingsFile language(path);
        language.setValue(Setting::LANGUAGE, QStringLiteral("ja"));
    }
    longLived.setValue(Setting::CLEAN_SHUTDOWN, true);
    ASSERT_TRUE(longLived.save());

    EXPECT_EQ(test::storedSetting(path, QStringLiteral("language")).toString(), QStringLiteral("ja"));
    EXPECT_TRUE(test::storedSetting(path, QStringLiteral("clean_shutdown")).toBool());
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
        settings.setValue(Setting::LAST_LOG_FILE_PATH, QString(200, QLatin1Char('p')));
        const bool saved = settings.save();
        settings.setValue(Setting::CLEAN_SHUTDOWN, false);
        const bool savedAgain = settings.save();
        return !saved && !savedAgain &&
               // what was read stays for the run
               settings.value(QStringLiteral("keys/block_key/first/OSL2CPM1")).toString() == QString(64, 'a') &&
               log.texts() == QStringList{QStringLiteral("Settings file \"%1\" could not be saved, left unchanged - "
                                                         "File too large")
                                              .arg(path)};
    }));
    EXPECT_EQ(test::fileContents(path), old);
    EXPECT_EQ(folderEntries(), (QStringList{settingsName, lockName}));
}

// A FIFO in place of the settings file would block the read until something
// wrote to it. The watchdog ends the child should it block.
TEST_F(SettingsTest, AFileThatIsNotRegularIsNeitherReadNorReplaced) {
    ASSERT_TRUE(test::makeFifo(path));
    ASSERT_TRUE(test::inWatchedChildProcess(std::chrono::seconds(30), [&] {
        test::LogCapture log;
        SettingsFile settings(path);
        const bool empty = !settings.contains(QStringLiteral("language"));
        settings.setValue(Setting::LANGUAGE, QStringLiteral("de"));
        return empty && !settings.save() && log.texts().isEmpty() &&
               settings.problem() == QStringLiteral("Settings file \"%1\" is not a regular file, starting with the "
                                                    "default settings and leaving it unchanged")
                                         .arg(path);
    }));
    EXPECT_FALSE(QFileInfo(path).isFile());
    EXPECT_EQ(folderEntries(), QStringList{settingsName});
}

// A FIFO put in the file's place after the start, found when the save opens
// the name: the save refuses it, says why, and nothing replaces the FIFO.
TEST_F(SettingsTest, AFifoInTheFilesPlaceWhenASaveOpensItIsNotReplaced) {
    ASSERT_TRUE(test::writeFileContents(path, userSettings()));
    ASSERT_TRUE(test::inWatchedChildProcess(std::chrono::seconds(30), [&] {
        test::LogCapture log;
        SettingsFile settings(path);
        if (!settings.problem().isEmpty() || !QFile::remove(path) || !test::makeFifo(path)) return false;
        settings.setValue(Setting::LANGUAGE, QStringLiteral("ja"));
        return !settings.save() &&
               log.texts() == QStringList{QStringLiteral("Settings file \"%1\" could not be saved, left unchanged - "
                                                         "Not a regular file")
                                              .arg(path)};
    }));
    EXPECT_TRUE(QFileInfo(path).exists());
    EXPECT_FALSE(QFileInfo(path).isFile());
    EXPECT_EQ(folderEntries(), (QStringList{settingsName, lockName}));
}

// A file that is there but cannot be opened is not taken for a missing one:
// the start says why, with the system's reason, and no save replaces it or
// what the link leads to. The reads run with an ordinary user's permission
// checks, also as root.
TEST_F(SettingsTest, AFileThatCannotBeReadIsNotReplacedAndTheStartSaysWhy) {
    const QByteArray old = userSettings();
    const QString locked = folder.filePath(QStringLiteral("locked"));
    const QString cannotBeRead = QStringLiteral(
        "Settings file \"%1\" cannot be read, starting with the default "
        "settings and leaving it unchanged - %2");
    const struct {
        const char* what;
        std::function<bool()> makePath;
        QString reason;
    } cases[] = {
        {"a file that may not be read",
         [&] { return test::writeFileContents(path, old) && QFile::setPermissions(path, QFileDevice::WriteOwner); },
         QStringLiteral("Permission denied")},
        {"a link into a folder that may not be searched",
         [&] {
             return QDir(folder.path()).mkdir(QStringLiteral("locked")) &&
                    test::writeFileContents(locked + QStringLiteral("/settings.ini"), old) &&
                    QFile::setPermissions(locked, QFileDevice::Permissions()) &&
                    QFile::link(locked + QStringLiteral("/settings.ini"), path);
         },
         QStringLiteral("Permission denied")},
        {"a link to nothing", [&] { return QFile::link(folder.filePath(QStringLiteral("nothing")), path); },
         QStringLiteral("Link to nothing")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.makePath());
        const QStringList entries = folderEntries();
        EXPECT_TRUE(test::inChildProcess([&] {
            const test::ScopedPermissionChecks checks;
            test::LogCapture log;
            SettingsFile settings(path);
            const bool empty = !settings.contains(QStringLiteral("language"));
            settings.setValue(Setting::LANGUAGE, QStringLiteral("ja"));
            return checks.active() && empty && !settings.save() && log.texts().isEmpty() &&
                   settings.problem() == cannotBeRead.arg(path, c.reason);
        }));
        EXPECT_EQ(folderEntries(), entries);
        ASSERT_TRUE(QFile::setPermissions(QFileInfo(path).isSymLink() ? locked : path,
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        if (QFileInfo(path).exists()) {
            EXPECT_EQ(test::fileContents(path), old);
        }
        ASSERT_TRUE(QFile::remove(path));
    }
}

// A file too large to be read whole (here past the largest QByteArray, where
// QSettings finds no key and reports no error) is not taken for an empty
// one: the start says it cannot be read, and no save replaces it with a file
// of the program's few keys. The file is sparse: it takes next to no space.
TEST_F(SettingsTest, AFileTooLargeToBeReadWholeIsNotReplaced) {
    const qint64 size = 2147483623;
    ASSERT_TRUE(test::writeFileContents(path, userSettings()));
    QFile file(path);
    if (!file.resize(size)) GTEST_SKIP() << "the file system cannot make a sparse file of " << size << " bytes";
    const QDateTime modified = QFileInfo(path).lastModified();
    {
        test::LogCapture log;
        SettingsFile settings(path);
        EXPECT_EQ(settings.problem(), QStringLiteral("Settings file \"%1\" cannot be read, starting with the default "
                                                     "settings and leaving it unchanged - Larger than 67108864 bytes")
                                          .arg(path));
        EXPECT_FALSE(settings.contains(QStringLiteral("keys/block_key/first/OSL2CPM1")));
        settings.setValue(Setting::CLEAN_SHUTDOWN, false);
        EXPECT_FALSE(settings.save());
        EXPECT_TRUE(log.texts().isEmpty());
    }
    const QFileInfo after(path);
    EXPECT_EQ(after.size(), size);
    EXPECT_EQ(after.lastModified(), modified);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(userSettings().size()), userSettings());
    EXPECT_EQ(folderEntries(), QStringList{settingsName});
}

// The values the program writes (the log slot and its path, the language,
// the window's geometry, the run's markers), awkward texts among them: in a
// new file the bytes are those of Qt's own writer; in a file a user keeps,
// with hand-written keys, comments and another group, every other value reads
// back as before. Both read back through QSettings as they were set.
TEST_F(SettingsTest, EveryValueTheProgramWritesReadsBackThroughQSettingsUnchanged) {
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte) everyByte.append(static_cast<char>(byte));
    const struct {
        const char* what;
        Setting setting;
        QVariant value;
    } cases[] = {
        {"a marker", Setting::CLEAN_SHUTDOWN, false},
        {"a marker set", Setting::NS_APP_SLEEP_DISABLED, true},
        {"a slot", Setting::LOG_FILE_NUMBER, 4},
        {"a negative slot", Setting::LOG_FILE_NUMBER, -3},
        {"a plain path", Setting::LAST_LOG_FILE_PATH, QStringLiteral("/home/a user/Quorvel/log_3")},
        {"quotes and backslashes", Setting::LAST_LOG_FILE_PATH, QStringLiteral("/home/\"q\"\\x/log_0")},
        {"a comma and a semicolon", Setting::LAST_LOG_FILE_PATH, QStringLiteral("/home/a,b;c/log_1")},
        {"an equals sign, hash, percent, brackets", Setting::LAST_LOG_FILE_PATH, QStringLiteral("/h/a=b#c%d[e]/log_2")},
        {"a leading and a trailing space", Setting::LAST_LOG_FILE_PATH, QStringLiteral(" /home/x/log_0 ")},
        {"line breaks and control characters", Setting::LAST_LOG_FILE_PATH,
         QStringLiteral("/a\nb\rc\td\x01" "b\x7f" "c")},
        {"Latin-1 followed by hex digits", Setting::LAST_LOG_FILE_PATH,
         QString::fromUtf8("/home/jos\xc3\xa9" "1ab/log_0")},
        {"beyond Latin-1", Setting::LAST_LOG_FILE_PATH, QString::fromUtf8("/home/\xe6\x97\xa5\xe6\x9c\xac/log_0")},
        {"beyond the basic plane", Setting::LAST_LOG_FILE_PATH, QString::fromUtf8("/home/\xf0\x9f\x98\x80/log_0")},
        {"a leading @", Setting::LAST_LOG_FILE_PATH, QStringLiteral("@home/log_0")},
        {"a NUL character", Setting::LAST_LOG_FILE_PATH, QString::fromLatin1("a\0" "1", 3)},
        {"an empty text", Setting::LANGUAGE, QString()},
        {"a language", Setting::LANGUAGE, QStringLiteral("zh")},
        {"a window geometry", Setting::WINDOW_GEOMETRY,
         QByteArray("\x01\xd9\xd0\xcb\x00\x03\x00\x00\n\"=\x00\x00\x01", 14)},
        {"every byte", Setting::WINDOW_GEOMETRY, everyByte},
        {"an empty geometry", Setting::WINDOW_GEOMETRY, QByteArray()},
    };
    QByteArray kept = userSettings();
    kept.replace("[keys]\n", "; the user's own keys\n[keys]\n");
    kept += "device_password/ostrel2_bootloader = \"00112233445566778899aabbccddeeff\" ; by hand\n"
            "\n[other]\nlist=a, b\nnumber=@Variant(\\0\\0\\0\\x87\\x7f\\xc0\\0\\0)\n";
    const QString keptPath = folder.filePath(QStringLiteral("kept.ini"));
    ASSERT_TRUE(test::writeFileContents(keptPath, kept));
    QMap<QString, QVariant> before = test::storedSettings(keptPath);
    ASSERT_EQ(before.value(QStringLiteral("keys/device_password/ostrel2_bootloader")).toString().toStdString(),
              "00112233445566778899aabbccddeeff");
    before.remove(QStringLiteral("other/number"));  // a float that is not a number equals nothing

    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString key = settingName(c.setting);
        const QString ours = folder.filePath(QStringLiteral("ours-%1.ini").arg(row));
        const QString byQt = folder.filePath(QStringLiteral("qt-%1.ini").arg(row));
        const QString existing = folder.filePath(QStringLiteral("existing-%1.ini").arg(row++));
        {
            SettingsFile settings(ours);
            settings.setValue(c.setting, c.value);
            ASSERT_TRUE(settings.save());
            QSettings(byQt, QSettings::IniFormat).setValue(key, c.value);
        }
        EXPECT_EQ(test::fileContents(ours), test::fileContents(byQt));
        QVariant read = test::storedSetting(ours, key);
        EXPECT_TRUE(read.convert(c.value.userType()));
        EXPECT_EQ(read, c.value);

        ASSERT_TRUE(test::writeFileContents(existing, kept));
        {
            SettingsFile settings(existing);
            settings.setValue(c.setting, c.value);
            ASSERT_TRUE(settings.save());
        }
        QMap<QString, QVariant> after = test::storedSettings(existing);
        read = after.take(key);
        EXPECT_TRUE(read.convert(c.value.userType()));
        EXPECT_EQ(read, c.value);
        after.remove(QStringLiteral("other/number"));
        QMap<QString, QVariant> expected = before;
        expected.remove(key);
        EXPECT_EQ(after, expected);
        // the lines of the keys not set stay byte for byte
        for (const QByteArray& line : kept.split('\n')) {
            if (line.startsWith(key.toLatin1() + '=')) continue;
            EXPECT_TRUE(test::fileContents(existing).contains(line + '\n')) << line.toStdString();
        }
    }

    // every key of the program at once (the last value of each above), in
    // Qt's order of keys
    const QString ours = folder.filePath(QStringLiteral("ours-all.ini"));
    const QString byQt = folder.filePath(QStringLiteral("qt-all.ini"));
    {
        SettingsFile settings(ours);
        QSettings qt(byQt, QSettings::IniFormat);
        for (const auto& c : cases) {
            settings.setValue(c.setting, c.value);
            qt.setValue(settingName(c.setting), c.value);
        }
        ASSERT_TRUE(settings.save());
    }
    EXPECT_EQ(test::fileContents(ours).toStdString(), test::fileContents(byQt).toStdString());
}

// Every value of a settings file compared as stored: a float that is not a
// number equals nothing, not even itself, but its bytes do.
QByteArray serialisedValue(const QVariant& value) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    return bytes;
}

// Whether text is kept, byte for byte, with one run of other text put in
// somewhere.
bool isKeptWithOneInsertion(const QByteArray& text, const QByteArray& kept) {
    if (text.size() < kept.size()) return false;
    for (int at = 0; at <= kept.size(); ++at) {
        if (text.startsWith(kept.left(at)) && text.endsWith(kept.mid(at))) return true;
    }
    return false;
}

// Files as people and other programs leave them, read as Qt's reader reads
// them: a byte-order mark (which Qt skips before a heading but keeps in a
// key it is joined to), headings Qt reads as the top level or as groups of
// odd names, keys of the program's in forms Qt reads as the same key (which
// a save removes, so that no duplicate overrides the new value) or as
// another key, values that go on over line ends, comments, three kinds of
// line ends. Each is saved with all of the program's keys set: every key set
// reads back as set, every other key as it read before, the lines of the
// file stay byte for byte but for those of the keys set (dropped), and a
// second save of the same values changes nothing.
TEST_F(SettingsTest, ASaveReadsBackAsQtReadsTheFileWhateverItsShape) {
    const std::pair<Setting, QVariant> values[] = {
        {Setting::CLEAN_SHUTDOWN, false},
        {Setting::NS_APP_SLEEP_DISABLED, true},
        {Setting::LOG_FILE_NUMBER, 3},
        {Setting::LAST_LOG_FILE_PATH, QStringLiteral("/home/a user/log_3")},
        {Setting::LANGUAGE, QStringLiteral("ja")},
        {Setting::WINDOW_GEOMETRY, QByteArray("\x01\xd9=\n\"", 5)},
    };
    const QMap<QString, QVariant> readBack = {
        {QStringLiteral("clean_shutdown"), QStringLiteral("false")},
        {QStringLiteral("NSAppSleepDisabled"), QStringLiteral("true")},
        {QStringLiteral("log_file_number"), QStringLiteral("3")},
        {QStringLiteral("last_log_file_path"), QStringLiteral("/home/a user/log_3")},
        {QStringLiteral("language"), QStringLiteral("ja")},
        {QStringLiteral("window_geometry"), QByteArray("\x01\xd9=\n\"", 5)},
    };
    const struct {
        const char* what;
        QByteArray text;
        QByteArrayList dropped;
    } cases[] = {
        {"a byte-order mark before the first heading", "\xef\xbb\xbf" "[keys]\nk=1\n", {}},
        {"a byte-order mark before keys without a heading", "\xef\xbb\xbf" "k=1\nlanguage=de\nj=2\n", {"language=de\n"}},
        {"a byte-order mark joined to a key of the program's", "\xef\xbb\xbf" "clean_shutdown=true\nlanguage=de\n",
         {"language=de\n"}},
        {"a byte-order mark joined to a commented line", "\xef\xbb\xbf" "k=1 ; note\nlanguage=de\n", {"language=de\n"}},
        {"a byte-order mark joined to a line that ends the text", "\xef\xbb\xbf" "k=1", {}},
        {"a byte-order mark, a blank line and keys", "\xef\xbb\xbf" "\nlanguage=de\n[keys]\nk=1\n", {"language=de\n"}},
        {"a byte-order mark and spaces before a heading", "\xef\xbb\xbf" "  [keys]\nk=1\n", {}},
        {"a byte-order mark and UTF-8 text", "\xef\xbb\xbf" "[General]\nname=Jos\xc3\xa9\nlanguage=de\n",
         {"language=de\n"}},
        {"a byte-order mark alone", "\xef\xbb\xbf", {}},
        {"an empty heading after [keys]", "[keys]\nk=1\n[]\nclean_shutdown=false\nlanguage=de\n", {}},
        {"a backslash as the last byte", "[General]\nlanguage=de\nbackup_folder=D:\\backups\\", {"language=de\n"}},
        {"keys of the program's in escaped and spaced forms",
         "[General]\nclean%5Fshutdown=true\nlast%5flog%5Ffile_path=/x\nlog_file_number \t=2\n"
         "%U004eSAppSleepDisabled=false\nwindow%U 05Fgeometry=x\n",
         {"clean%5Fshutdown=true\n", "last%5flog%5Ffile_path=/x\n", "log_file_number \t=2\n",
          "%U004eSAppSleepDisabled=false\n", "window%U 05Fgeometry=x\n"}},
        {"keys of the program's indented without a heading", "  language=de\n\tclean_shutdown=true\n",
         {"  language=de\n", "\tclean_shutdown=true\n"}},
        {"a key of the program's several times",
         "[General]\nlanguage=fr\n[s]\nlanguage=x\n[General]\nlanguage=de\nlanguage=it\n",
         {"language=fr\n", "language=de\n", "language=it\n"}},
        {"keys ending in a vertical tab or a form feed, or led by one",
         "[General]\nclean_shutdown\v=true\nlanguage\f=de\n\vlog_file_number=1\n", {}},
        {"headings with backslashes at their ends",
         "[\\General]\nclean_shutdown=true\n[General\\]\nlanguage=de\n[\\keys\\]\nk=1\n", {}},
        {"headings Qt reads as the top level, and [%General]",
         "[ General ]\nlanguage=de\n[GENERAL]\nclean_shutdown=true\n[General\nlog_file_number=2\n[%General]\n"
         "language=x\n[general]x\nwindow_geometry=y\n",
         {"language=de\n", "clean_shutdown=true\n", "log_file_number=2\n", "window_geometry=y\n"}},
        {"a heading in lower case", "[general]\nlanguage=de\n\n[%General]\nlanguage=x\n", {"language=de\n"}},
        {"a line with a bracket that is no heading", "x [keys]\nlanguage=de\n", {"language=de\n"}},
        {"a quote after a heading at the end of the text", "[General]\nlanguage=de\n[keys]\"", {"language=de\n"}},
        {"a quote after a heading, then lines", "[keys]\"\nlanguage=de\n", {}},
        {"keys with a path in [General]", "[General]\ng\\a=1\nlanguage\\x=2\nlanguage/y=3\n", {}},
        {"a key of the program's in a group", "[keys]\nclean_shutdown=true\n", {}},
        {"a key in quotes", "\"language\"=de\n", {}},
        {"keys in escaped and group forms", "[s]\nk%20a=1\nk\\x/y=2\n[s/t]\nz=3\n[General]\nlast%5Flog=4\n", {}},
        {"CRLF line ends", "[General]\r\nlanguage=de\r\nb=1\r\n[s]\r\nd=3\r\n", {"language=de\r\n"}},
        {"CR line ends", "[General]\rlanguage=de\rb=1\r[s]\rc=2\r", {"language=de\r"}},
        {"line ends of three kinds", "[General]\r\nlanguage=de\r\nb=1\rc=2\r\n[s]\r\nd=3\r\n", {"language=de\r\n"}},
        {"comments, with quotes and keys in them",
         "; \"\nlanguage=de ; \"\n[s]\nc=1\n;clean_shutdown=true\n[General]\n;log_file_number=1\nk=1;log_file_number=2\n",
         {"language=de "}},
        {"a quoted value over two lines", "a=\"x\nlanguage=fr\"\nlanguage=de\n", {"language=de\n"}},
        {"a continued value", "a=x\\\nlanguage=fr\nlanguage=de\n[s]\nb=\\\n[General]\n", {"language=de\n"}},
        {"continued values with CRLF and LFCR", "a=x\\\r\nlanguage=fr\nb=y\\\n\rlanguage=it\n", {}},
        {"a quoted value open to the end", "[General]\nb=1\nlanguage=de\nz=\"open\nwindow_geometry=x",
         {"language=de\n"}},
        {"a value that reads back unequal to itself",
         "[General]\nlanguage=de\nnumber=@Variant(\\0\\0\\0\\x87\\x7f\\xc0\\0\\0)\n", {"language=de\n"}},
        {"no heading", "language=de\nlog_file_number=2", {"language=de\n", "log_file_number=2"}},
        {"no line end at the end", "[s]\nb=2", {}},
        {"the program's own earlier file", userSettings(),
         {"clean_shutdown=true\n", "language=de\n", "log_file_number=2\n"}},
        {"nothing", "", {}},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = folder.filePath(QStringLiteral("shape-%1.ini").arg(row++));
        ASSERT_TRUE(test::writeFileContents(file, c.text));
        QMap<QString, QVariant> before = test::storedSettings(file);
        QByteArray kept = c.text;
        int from = 0;
        for (const QByteArray& line : c.dropped) {
            from = kept.indexOf(line, from);
            ASSERT_GE(from, 0) << line.toStdString();
            kept.remove(from, line.size());
        }
        {
            SettingsFile settings(file);
            for (const auto& [setting, value] : values) settings.setValue(setting, value);
            ASSERT_TRUE(settings.save());
        }
        const QByteArray text = test::fileContents(file);
        SCOPED_TRACE(text.toStdString());
        QMap<QString, QVariant> after = test::storedSettings(file);
        for (auto value = readBack.cbegin(); value != readBack.cend(); ++value) {
            EXPECT_EQ(after.take(value.key()), value.value()) << value.key().toStdString();
            before.remove(value.key());
        }
        EXPECT_EQ(after.keys(), before.keys());
        for (const QString& key : before.keys()) {
            EXPECT_EQ(serialisedValue(after.value(key)), serialisedValue(before.value(key))) << key.toStdString();
        }
        EXPECT_TRUE(isKeptWithOneInsertion(text, kept));

        SettingsFile again(file);
        for (const auto& [setting, value] : values) again.setValue(setting, value);
        ASSERT_TRUE(again.save());
        EXPECT_EQ(test::fileContents(file).toStdString(), text.toStdString());
    }
}

// A file the save cannot write so that it reads back as it should: a
// byte-order mark joined to a value open to the end of the text. Qt reads
// the mark as part of that key, so nothing can go before the line, and what
// goes after it becomes part of the value. The file stays as it was, and the
// warning names the first key that did not read back.
TEST_F(SettingsTest, ASaveThatWouldNotReadBackLeavesTheFileAsItWasAndNamesTheKey) {
    const QByteArray old = "\xef\xbb\xbf" "backup=\"D:\\backups";
    ASSERT_TRUE(test::writeFileContents(path, old));
    EXPECT_TRUE(test::inChildProcess([&] {
        test::LogCapture log;
        SettingsFile settings(path);
        settings.setValue(Setting::CLEAN_SHUTDOWN, false);
        return !settings.save() &&
               log.texts() == QStringList{QStringLiteral("Settings file \"%1\" could not be saved, left unchanged - "
                                                         "the key \"clean_shutdown\" did not read back as saved")
                                              .arg(path)};
    }));
    EXPECT_EQ(test::fileContents(path), old);
    EXPECT_EQ(folderEntries(), (QStringList{settingsName, lockName}));
}

// QSettings keeps what it read of a file by the file's name and reads it
// again only when its size or modification time changed; saves in quick
// succession write files of one size within one tick of the clock. Each
// save still reads back what it wrote, not what an earlier one did.
TEST_F(SettingsTest, SavesInQuickSuccessionEachReadBackWhatTheyWrote) {
    test::LogCapture log;
    SettingsFile settings(path);
    for (int number = 10; number < 60; ++number) {
        settings.setValue(Setting::LOG_FILE_NUMBER, number);
        ASSERT_TRUE(settings.save()) << number;
    }
    EXPECT_EQ(test::storedSetting(path, QStringLiteral("log_file_number")).toInt(), 59);
    EXPECT_TRUE(log.texts().isEmpty()) << log.texts().join(QLatin1Char('\n')).toStdString();
}

// Two objects of one path in a row, as the tests and two programs make
// them: the second reads what the first saved, also where the first wrote a
// file of the same size within the same millisecond as the one it read,
// which QSettings would take for the file it read before under that name.
TEST_F(SettingsTest, ASecondObjectOfAPathReadsTheFileAsItIsNow) {
    for (int round = 0; round < 200; ++round) {
        const QString language = QLatin1String(round % 2 == 0 ? "de" : "ja");
        {
            SettingsFile first(path);
            first.setValue(Setting::LANGUAGE, language);
            ASSERT_TRUE(first.save()) << round;
        }
        const SettingsFile second(path);
        ASSERT_EQ(second.value(Setting::LANGUAGE).toString(), language) << round;
    }
}

// A FIFO and the settings file take each other's place as fast as renames
// go while the program starts and saves over and over. Every start and every
// save opens the name once and looks at what it opened, so each reads the
// file or refuses the FIFO, and none waits on it for ever. The watchdog ends
// the child should one block.
TEST_F(SettingsTest, AFifoSwappedInAtAnyMomentBlocksNeitherAStartNorASave) {
    const QString notRegular = QStringLiteral(
                                   "Settings file \"%1\" is not a regular file, starting with the "
                                   "default settings and leaving it unchanged")
                                   .arg(path);
    const QString saveRefused =
        QStringLiteral("Settings file \"%1\" could not be saved, left unchanged - Not a regular file").arg(path);
    EXPECT_TRUE(test::inWatchedChildProcess(std::chrono::seconds(120), [&] {
        test::LogCapture log;
        const test::FifoSwapper swapper(path, "[General]\nlanguage=de\n");
        int refusedAtStart = 0;
        int saved = 0;
        int refusedAtSave = 0;
        for (int round = 0; round < 100000 && (refusedAtStart < 100 || saved < 100 || refusedAtSave < 10); ++round) {
            SettingsFile settings(path);
            if (!settings.problem().isEmpty()) {
                if (settings.problem() != notRegular) return false;
                ++refusedAtStart;
                continue;
            }
            if (settings.value(Setting::LANGUAGE) != QStringLiteral("de")) return false;
            settings.setValue(Setting::CLEAN_SHUTDOWN, round % 2 == 0);
            ++(settings.save() ? saved : refusedAtSave);
        }
        return refusedAtStart >= 100 && saved >= 100 && refusedAtSave >= 10 && log.texts() == QStringList{saveRefused};
    }));
}

// Lays an empty tmpfs over /proc in a mount namespace of this process's own,
// as a chroot or a sandbox without /proc leaves a program: as root, or in a
// user namespace of its own where the system lets an ordinary user make one.
// False where neither can be made. Meant for a child process, which has one
// thread, as a user namespace needs.
bool hideProc() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const QByteArray user = QByteArray::number(::geteuid());
        const QByteArray group = QByteArray::number(::getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !test::writeFileContents(QStringLiteral("/proc/self/setgroups"), "deny") ||
            !test::writeFileContents(QStringLiteral("/proc/self/uid_map"), user + ' ' + user + " 1") ||
            !test::writeFileContents(QStringLiteral("/proc/self/gid_map"), group + ' ' + group + " 1")) {
            return false;
        }
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0 && !QFileInfo::exists(QStringLiteral("/proc/self"));
}

// Without /proc the file is still read, by its path, the user's key overrides
// with it. A save cannot read back what it wrote, since the written file has
// no other name than its descriptor's: it fails, says why once a run, and
// leaves the file as it was.
TEST_F(SettingsTest, WithoutProcTheFileIsReadAndASaveSaysWhyItCannotCheckWhatItWrote) {
    if (!test::inChildProcess(&hideProc)) GTEST_SKIP() << "no mount namespace of the test's own";
    const QByteArray old = userSettings();
    ASSERT_TRUE(test::writeFileContents(path, old));
    EXPECT_TRUE(test::inChildProcess([&] {
        if (!hideProc()) return false;
        test::LogCapture log;
        SettingsFile settings(path);
        const QStringList applied = applyKeySettings(settings);
        const bool read = settings.problem().isEmpty() && settings.value(Setting::LANGUAGE) == QStringLiteral("de") &&
                          applied.contains(QStringLiteral("keys/device_password/corran_model_3")) &&
                          vesk::devicePassword(vesk::DevicePassword::CORRAN_MODEL_3) ==
                              std::vector<std::uint8_t>(vesk::devicePasswordLength, 0xbb);
        settings.setValue(Setting::CLEAN_SHUTDOWN, false);
        const bool saved = settings.save();
        settings.setValue(Setting::NS_APP_SLEEP_DISABLED, true);
        const bool savedAgain = settings.save();
        return read && !saved && !savedAgain &&
               log.texts() == QStringList{QStringLiteral("Settings file \"%1\" could not be saved, left unchanged - "
                                                         "the written file cannot be read back because /proc/self/fd "
                                                         "is not available")
                                              .arg(path)};
    }));
    EXPECT_EQ(test::fileContents(path), old);
    EXPECT_EQ(folderEntries(), (QStringList{settingsName, lockName}));
}

// The comparison a save makes before it replaces the file: the keys set as
// QSettings reads back what was written, every other key as before, a value
// unequal to itself by its bytes, a text that is null as one that is empty.
TEST(SettingsReadBackTest, TheFirstKeyThatDoesNotReadBackIsNamed) {
    const QVariant notANumber(std::numeric_limits<float>::quiet_NaN());
    const QMap<QString, QVariant> before = {{QStringLiteral("a"), QStringLiteral("1")},
                                            {QStringLiteral("number"), notANumber},
                                            {QStringLiteral("language"), QStringLiteral("de")}};
    const QMap<QString, QVariant> changes = {{QStringLiteral("clean_shutdown"), false},
                                             {QStringLiteral("log_file_number"), 3},
                                             {QStringLiteral("language"), QString()},
                                             {QStringLiteral("window_geometry"), QByteArray("x")}};
    const QMap<QString, QVariant> asSaved = {{QStringLiteral("a"), QStringLiteral("1")},
                                             {QStringLiteral("number"), notANumber},
                                             {QStringLiteral("clean_shutdown"), QStringLiteral("false")},
                                             {QStringLiteral("log_file_number"), QStringLiteral("3")},
                                             {QStringLiteral("language"), QStringLiteral("")},
                                             {QStringLiteral("window_geometry"), QByteArray("x")}};
    const struct {
        const char* what;
        std::function<void(QMap<QString, QVariant>&)> change;
        const char* key;
    } cases[] = {
        {"every key as it should", [](QMap<QString, QVariant>&) {}, ""},
        {"a key set missing", [](QMap<QString, QVariant>& after) { after.remove(QStringLiteral("log_file_number")); },
         "log_file_number"},
        {"a bool read back as another text",
         [](QMap<QString, QVariant>& after) { after.insert(QStringLiteral("clean_shutdown"), QStringLiteral("0")); },
         "clean_shutdown"},
        {"a byte array read back as a text",
         [](QMap<QString, QVariant>& after) { after.insert(QStringLiteral("window_geometry"), QStringLiteral("x")); },
         "window_geometry"},
        {"another key lost", [](QMap<QString, QVariant>& after) { after.remove(QStringLiteral("number")); }, "number"},
        {"another key changed",
         [](QMap<QString, QVariant>& after) { after.insert(QStringLiteral("a"), QStringLiteral("2")); }, "a"},
        {"another key read as another type",
         [](QMap<QString, QVariant>& after) { after.insert(QStringLiteral("a"), QByteArray("1")); }, "a"},
        {"a key that was not there",
         [](QMap<QString, QVariant>& after) { after.insert(QStringLiteral("b"), QStringLiteral("1")); }, "b"},
        {"several, the first in the order of keys",
         [](QMap<QString, QVariant>& after) {
             after.remove(QStringLiteral("window_geometry"));
             after.insert(QStringLiteral("language"), QStringLiteral("de"));
         },
         "language"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QMap<QString, QVariant> after = asSaved;
        c.change(after);
        EXPECT_EQ(firstKeyNotReadBack(before, changes, after), QLatin1String(c.key));
    }
}

// The program keeps bools, ints, texts and byte arrays under plain names
// without a group; anything else is a programming error, refused before it
// reaches the file.
TEST_F(SettingsTest, AKeyOrAValueTheFileCannotHoldIsRefused) {
    const struct {
        const char* what;
        QString key;
        QVariant value;
        std::optional<Setting> setting;  // where the key is one of the program's
    } cases[] = {
        {"a key of a group", QStringLiteral("keys/device_password/corran_model_1"), QStringLiteral("0123456789abcdef"),
         std::nullopt},
        {"a key with a space", QStringLiteral("k a"), QStringLiteral("x"), std::nullopt},
        {"a key beyond ASCII", QString::fromUtf8("cl\xc3\xa9"), QStringLiteral("x"), std::nullopt},
        {"an empty key", QString(), QStringLiteral("x"), std::nullopt},
        {"a double", QStringLiteral("log_file_number"), 1.5, Setting::LOG_FILE_NUMBER},
        {"a long long", QStringLiteral("log_file_number"), QVariant::fromValue<qlonglong>(3), Setting::LOG_FILE_NUMBER},
        {"a list of texts", QStringLiteral("language"), QStringList{QStringLiteral("de")}, Setting::LANGUAGE},
        {"no value", QStringLiteral("language"), QVariant(), Setting::LANGUAGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(iniTextWithChanges({}, {{c.key, c.value}}), std::invalid_argument);
        if (!c.setting) continue;
        SettingsFile settings(path);
        EXPECT_THROW(settings.setValue(*c.setting, c.value), std::invalid_argument);
        EXPECT_FALSE(settings.contains(*c.setting));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Qt writes a float that is not a number so that it reads back unequal to
// itself; the line stays as it is and the save goes on.
TEST_F(SettingsTest, AValueThatReadsBackUnequalToItselfIsKeptAndDoesNotStopASave) {
    const QByteArray nan = "number=@Variant(\\0\\0\\0\\x87\\x7f\\xc0\\0\\0)\n";
    ASSERT_TRUE(test::writeFileContents(path, "[General]\nlanguage=de\n" + nan));
    test::LogCapture log;
    SettingsFile settings(path);
    settings.setValue(Setting::CLEAN_SHUTDOWN, false);
    EXPECT_TRUE(settings.save());
    EXPECT_EQ(test::fileContents(path), "[General]\nclean_shutdown=false\nlanguage=de\n" + nan);
    EXPECT_TRUE(log.texts().isEmpty()) << log.texts().join(QLatin1Char('\n')).toStdString();
}

// A new settings file is readable by its owner alone from its first byte,
// whatever the umask allows; a file that exists keeps its mode.
TEST_F(SettingsTest, ANewFileIsTheOwnersAloneAndAnExistingFileKeepsItsMode) {
    const QString existing = folder.filePath(QStringLiteral("existing.ini"));
    ASSERT_TRUE(test::writeFileContents(existing, "[General]\nlanguage=de\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0640), 0);
    EXPECT_TRUE(test::inChildProcess([&] {
        ::umask(022);
        for (const QString& file : {path, existing}) {
            SettingsFile settings(file);
            settings.setValue(Setting::LANGUAGE, QStringLiteral("fr"));
            if (!settings.save()) return false;
        }
        return true;
    }));
    struct stat created {};
    struct stat kept {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &created), 0);
    ASSERT_EQ(::stat(QFile::encodeName(existing).constData(), &kept), 0);
    EXPECT_EQ(created.st_mode & 07777, 0600u);
    EXPECT_EQ(kept.st_mode & 07777, 0640u);
    EXPECT_EQ(test::storedSetting(existing, QStringLiteral("language")).toString(), QStringLiteral("fr"));
}

// A memory folder another user can write into (the shared-memory folder)
// or one that fills must change nothing: a save writes into the settings
// file's own folder only. The runtime and temporary folders are the test's
// own here; the shared-memory folder is only watched, for names that start
// with this test's own file name.
TEST_F(SettingsTest, ASaveWritesNothingOutsideTheFilesOwnFolder) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(QFile::setPermissions(elsewhere.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner));
    const QString file = folder.filePath(QStringLiteral("settings-%1.ini").arg(::getpid()));
    ASSERT_TRUE(test::writeFileContents(file, userSettings()));
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    // a listing of a folder is no write, so opens are not watched
    const int events = IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_DELETE;
    const int ownFolder = ::inotify_add_watch(watcher, QFile::encodeName(elsewhere.path()).constData(), events);
    ASSERT_GE(ownFolder, 0);
    const bool sharedMemoryWatched = ::inotify_add_watch(watcher, "/dev/shm", events) >= 0;

    EXPECT_TRUE(test::inChildProcess([&] {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(elsewhere.path()));
        qputenv("TMPDIR", QFile::encodeName(elsewhere.path()));
        SettingsFile settings(file);
        for (int save = 0; save < 3; ++save) {
            settings.setValue(Setting::LOG_FILE_NUMBER, save);
            if (!settings.save()) return false;
        }
        return true;
    }));
    QStringList seen;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t length; (length = ::read(watcher, buffer, sizeof buffer)) > 0;) {
        for (ssize_t offset = 0; offset < length;) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            const QString name = event.len > 0 ? QFile::decodeName(buffer + offset + sizeof event) : QString();
            offset += static_cast<ssize_t>(sizeof event + event.len);
            if (event.wd == ownFolder || name.startsWith(QFileInfo(file).fileName())) seen.append(name);
        }
    }
    ::close(watcher);
    EXPECT_TRUE(seen.isEmpty()) << seen.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(sharedMemoryWatched || !QFileInfo::exists(QStringLiteral("/dev/shm")));
    EXPECT_EQ(test::storedSetting(file, QStringLiteral("log_file_number")).toInt(), 2);
}

// What a run killed during a save left beside the file: the writer's own
// temporary files and, from earlier versions, Qt's lock files and Qt's
// copies of a draft. Regular files of those names go; a link, a folder and
// names of another form stay.
TEST_F(SettingsTest, ASaveRemovesTheLeftoversOfKilledSavesBesideTheFile) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString linked = outside.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(test::writeFileContents(linked, "not the program's"));
    const QByteArray keys = userSettings();
    for (const char* suffix : {".abcdef", ".abcdef.lock", ".ghIJkl.mnOPqr"}) {
        ASSERT_TRUE(test::writeFileContents(path + QLatin1String(suffix), keys));
    }
    const QStringList staying = {settingsName + QStringLiteral(".abc.lock"),
                                 settingsName + QStringLiteral(".abcdef.lock2"),
                                 settingsName + QStringLiteral(".abcdef.ghijklm"),
                                 QStringLiteral("other.ini.abcdef.lock")};
    for (const QString& name : staying) ASSERT_TRUE(test::writeFileContents(folder.filePath(name), keys));
    ASSERT_TRUE(QFile::link(linked, path + QStringLiteral(".qwerty.lock")));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".folder.uvwxyz")));
    ASSERT_TRUE(test::writeFileContents(path, keys));

    SettingsFile settings(path);
    settings.setValue(Setting::LANGUAGE, QStringLiteral("fr"));
    ASSERT_TRUE(settings.save());

    QStringList expected = staying;
    expected << settingsName << lockName << settingsName + QStringLiteral(".qwerty.lock")
             << settingsName + QStringLiteral(".folder.uvwxyz");
    expected.sort();
    QStringList entries = folderEntries();
    entries.sort();
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(test::fileContents(linked), "not the program's");
}

// A settings file that is a link into another folder (a dotfiles folder),
// straight or through a chain of relative links: the writer puts its
// temporary file beside the file at the chain's end, so a save killed
// before its rename leaves it there, every key in it. The next save removes
// it there, with the earlier versions' drafts, as beside an unlinked file;
// the link stays and the file it leads to holds the new values.
TEST_F(SettingsTest, ASaveRemovesTheLeftoversBesideTheFileALinkedSettingsFileLeadsTo) {
    const struct {
        const char* what;
        const char* link;          // what the settings file's link holds
        const char* intermediate;  // and what a second link in dotfiles/ holds, if any
    } cases[] = {
        {"a link", "dotfiles/deeper/real.ini", nullptr},
        {"a chain of relative links", "../dotfiles/middle.ini", "deeper/real.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QDir top(root.path());
        ASSERT_TRUE(top.mkpath(QStringLiteral("settings")) && top.mkpath(QStringLiteral("dotfiles/deeper")));
        const QString target = top.filePath(QStringLiteral("dotfiles/deeper/real.ini"));
        ASSERT_TRUE(test::writeFileContents(target, userSettings()));
        const QString settingsPath = top.filePath(QStringLiteral("settings/") + settingsName);
        const QString link = c.intermediate != nullptr ? QLatin1String(c.link) : top.filePath(QLatin1String(c.link));
        ASSERT_EQ(::symlink(QFile::encodeName(link).constData(), QFile::encodeName(settingsPath).constData()), 0);
        if (c.intermediate != nullptr) {
            ASSERT_EQ(::symlink(c.intermediate,
                                QFile::encodeName(top.filePath(QStringLiteral("dotfiles/middle.ini"))).constData()),
                      0);
        }
        const QDir deeper(top.filePath(QStringLiteral("dotfiles/deeper")));
        for (const char* suffix : {".abcdef", ".abcdef.lock", ".ghIJkl.mnOPqr"}) {
            ASSERT_TRUE(test::writeFileContents(target + QLatin1String(suffix), userSettings()));
        }
        const QStringList staying = {QStringLiteral("real.ini.abcdefg"), QStringLiteral("other.ini.abcdef")};
        for (const QString& name : staying) ASSERT_TRUE(test::writeFileContents(deeper.filePath(name), "x"));
        ASSERT_TRUE(QFile::link(top.filePath(QStringLiteral("dotfiles/deeper/real.ini.abcdefg")),
                                target + QStringLiteral(".uvwxyz")));

        SettingsFile settings(settingsPath);
        settings.setValue(Setting::LANGUAGE, QStringLiteral("fr"));
        ASSERT_TRUE(settings.save());

        QStringList expected = staying;
        expected << QStringLiteral("real.ini") << QStringLiteral("real.ini.uvwxyz");
        expected.sort();
        QStringList entries = deeper.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        entries.sort();
        EXPECT_EQ(entries, expected);
        EXPECT_EQ(QFile::symLinkTarget(settingsPath),
                  c.intermediate != nullptr ? top.filePath(QStringLiteral("dotfiles/middle.ini")) : target);
        EXPECT_EQ(test::storedSetting(target, QStringLiteral("language")).toString(), QStringLiteral("fr"));
        EXPECT_EQ(test::storedSetting(target, QStringLiteral("keys/block_key/first/OSL2CPM1")).toString(),
                  QString(64, QLatin1Char('a')));
    }
}

// Earlier versions drafted the settings, every key with them, in the user's
// runtime folder or the shared-memory folder, where a killed run left them.
// The first save of a run removes those of this file's name that are this
// user's regular files; a link and other names stay. The test's runtime
// folder stands in for both.
TEST_F(SettingsTest, TheFirstSaveOfARunRemovesEarlierDraftsFromTheRuntimeFolder) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QDir drafts(runtime.path());
    const QString linked = folder.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(test::writeFileContents(linked, "kept"));
    for (const char* suffix : {".abcdef", ".abcdef.lock", ".abcdef.ghijkl"}) {
        ASSERT_TRUE(test::writeFileContents(drafts.filePath(settingsName + QLatin1String(suffix)), userSettings()));
    }
    const QStringList staying = {settingsName + QStringLiteral(".abcdefg"), QStringLiteral("other.ini.abcdef"),
                                 settingsName + QStringLiteral(".qwerty")};
    ASSERT_TRUE(test::writeFileContents(drafts.filePath(staying.at(0)), "x"));
    ASSERT_TRUE(test::writeFileContents(drafts.filePath(staying.at(1)), "x"));
    ASSERT_TRUE(QFile::link(linked, drafts.filePath(staying.at(2))));
    const QString later = drafts.filePath(settingsName + QStringLiteral(".zyxwvu"));

    EXPECT_TRUE(test::inChildProcess([&] {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        SettingsFile settings(path);
        settings.setValue(Setting::LANGUAGE, QStringLiteral("fr"));
        if (!settings.save()) return false;
        // once a run: a later save leaves the folder alone
        if (!test::writeFileContents(later, "x")) return false;
        settings.setValue(Setting::LANGUAGE, QStringLiteral("de"));
        return settings.save();
    }));
    QStringList expected = staying;
    expected << QFileInfo(later).fileName();
    expected.sort();
    QStringList entries = drafts.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(test::fileContents(linked), "kept");
}

// Two programs that save the same file at once, each its own key, many
// times: each save re-reads the file under the lock, so neither loses what
// the other wrote. Each looks before every save whether its last value is
// still in the file.
TEST_F(SettingsTest, TwoProgramsSavingAtOnceLoseNothingEitherWrote) {
    constexpr int saves = 150;
    ASSERT_TRUE(test::writeFileContents(path, userSettings()));
    const auto saver = [&](Setting setting) {
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        SettingsFile settings(path);
        bool kept = true;
        for (int count = 1; count <= saves; ++count) {
            if (count > 1 && test::storedSetting(path, settingName(setting)).toInt() != count - 1) kept = false;
            if (setting == Setting::LOG_FILE_NUMBER) {
                settings.setValue(setting, count);
            } else {
                settings.setValue(setting, QString::number(count));
            }
            kept = settings.save() && kept;
        }
        ::_exit(kept ? 0 : 1);
    };
    const pid_t first = saver(Setting::LOG_FILE_NUMBER);
    const pid_t second = saver(Setting::LAST_LOG_FILE_PATH);
    for (const pid_t pid : {first, second}) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QMap<QString, QVariant> stored = test::storedSettings(path);
    EXPECT_EQ(stored.value(QStringLiteral("log_file_number")).toInt(), saves);
    EXPECT_EQ(stored.value(QStringLiteral("last_log_file_path")).toInt(), saves);
    EXPECT_EQ(stored.value(QStringLiteral("keys/block_key/first/OSL2CPM1")).toString(), QString(64, QLatin1Char('a')));
}

// A program that holds the lock makes a save wait, for five seconds at most
// (a tenth of that here): the save then fails, says why once, and keeps its
// values for the next save. A holder that is killed leaves the lock file,
// but the kernel lets go of the lock, and the next save goes through.
TEST_F(SettingsTest, ALockHeldByAnotherProgramDelaysTheSaveAndOneLeftByAKilledHolderDoesNot) {
    ASSERT_TRUE(test::writeFileContents(path, userSettings()));
    int held[2];
    ASSERT_EQ(::pipe(held), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int lock = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0600);
        const char taken = lock >= 0 && ::flock(lock, LOCK_EX) == 0 ? 1 : 0;
        (void)!::write(held[1], &taken, 1);
        for (;;) ::pause();  // until killed
    }
    char taken = 0;
    ASSERT_EQ(::read(held[0], &taken, 1), 1);
    ASSERT_EQ(taken, 1);

    EXPECT_TRUE(test::inChildProcess([&] {
        test::ScopedTimeBase shorter(10);
        test::LogCapture log;
        SettingsFile settings(path);
        settings.setValue(Setting::LANGUAGE, QStringLiteral("fr"));
        const bool savedWhileHeld = settings.save();
        const bool unchanged = test::fileContents(path) == userSettings();
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        const bool savedAfterwards = settings.save();
        return !savedWhileHeld && unchanged && savedAfterwards &&
               log.texts() == QStringList{QStringLiteral("Settings file \"%1\" could not be saved, left unchanged - "
                                                         "another program kept the lock file \"%1.lock\" locked")
                                              .arg(path)};
    }));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(held[0]);
    ::close(held[1]);
    EXPECT_EQ(test::storedSetting(path, QStringLiteral("language")).toString(), QStringLiteral("fr"));
}

// Something else under the lock file's name neither blocks a save (a FIFO
// whose open would wait for a writer) nor leads it elsewhere (a link): the
// save fails and says why. The watchdog ends the child should it block.
TEST_F(SettingsTest, ALockFileThatIsNotARegularFileIsRefused) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = outside.filePath(QStringLiteral("target"));
    const QString lock = path + QStringLiteral(".lock");
    const struct {
        const char* what;
        std::function<bool()> plant;
    } cases[] = {
        {"a FIFO", [&] { return test::makeFifo(lock); }},
        {"a link to a file", [&] { return test::writeFileContents(target, "x") && QFile::link(target, lock); }},
        {"a link to nothing", [&] { return QFile::remove(target) && QFile::link(target, lock); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(lock);
        ASSERT_TRUE(c.plant());
        const QByteArray before = QFileInfo::exists(target) ? test::fileContents(target) : QByteArray();
        ASSERT_TRUE(test::writeFileContents(path, userSettings()));
        EXPECT_TRUE(test::inWatchedChildProcess(std::chrono::seconds(30), [&] {
            test::LogCapture log;
            SettingsFile settings(path);
            settings.setValue(Setting::LANGUAGE, QStringLiteral("fr"));
            return !settings.save() &&
                   log.texts() == QStringList{QStringLiteral("Settings file \"%1\" could not be saved, left unchanged "
                                                             "- the lock file \"%2\" is not a regular file")
                                                  .arg(path, lock)};
        }));
        EXPECT_EQ(test::fileContents(path), userSettings());
        EXPECT_EQ(QFileInfo::exists(target) ? test::fileContents(target) : QByteArray(), before);
    }
}

// flock() needs only a descriptor open for reading: a lock file the user can
// read but not write (their own read-only file, or the root-owned one that a
// run as root left in the user's folder) serves the save. One that cannot be
// opened at all stops every save, and the warning says that it may go. The
// save runs with an ordinary user's permission checks, also as root.
TEST_F(SettingsTest, ALockFileThatCanOnlyBeReadServesAndOneThatCannotBeOpenedIsNamed) {
    const QString lock = path + QStringLiteral(".lock");
    const QString unopenable = QStringLiteral(
                                   "Settings file \"%1\" could not be saved, left unchanged - the lock file "
                                   "\"%1.lock\" cannot be opened - Permission denied; it holds nothing and "
                                   "may be removed")
                                   .arg(path);
    const struct {
        const char* what;
        QFile::Permissions permissions;
        bool saved;
        QStringList warnings;
    } cases[] = {
        {"readable only", QFile::ReadOwner, true, {}},
        {"neither readable nor writable", {}, false, {unopenable}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::writeFileContents(path, userSettings()));
        QFile::remove(lock);
        ASSERT_TRUE(test::writeFileContents(lock, ""));
        ASSERT_TRUE(QFile::setPermissions(lock, c.permissions));
        EXPECT_TRUE(test::inChildProcess([&] {
            const test::ScopedPermissionChecks checks;
            test::LogCapture log;
            SettingsFile settings(path);
            settings.setValue(Setting::LANGUAGE, QStringLiteral("fr"));
            return checks.active() && settings.save() == c.saved && log.texts() == c.warnings;
        }));
        EXPECT_EQ(test::storedSetting(path, QStringLiteral("language")).toString(),
                  QLatin1String(c.saved ? "fr" : "de"));
        EXPECT_EQ(test::fileContents(lock), QByteArray());
    }
}

TEST(SettingsPathTest, TheFileLiesBelowTheRootInTheOrganisationFolder) {
    setSettingsRoot(QStringLiteral("/somewhere/data"));
    EXPECT_EQ(settingsFilePath(), QStringLiteral("/somewhere/data/Quorvel/\"quorvel-update-utility\".ini"));
    setSettingsRoot(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

}  // namespace
}  // namespace kelo
