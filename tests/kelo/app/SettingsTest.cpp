#include "kelo/app/Settings.h"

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
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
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

// The program's own keys are written as Qt writes them, in Qt's order; the
// user's key settings, in the form the user wrote them, stay byte for byte.
TEST_F(SettingsTest, TheUsersLinesStayAsTheyAreAndTheProgramsKeysAreWrittenAsQtWritesThem) {
    ASSERT_TRUE(test::writeFileContents(path, userSettings()));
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
    QByteArray expected = userSettings();
    expected.replace("clean_shutdown=true\nlanguage=de\nlog_file_number=2\n",
                     "clean_shutdown=false\nlanguage=de\nlast_log_file_path=/home/a user/log_3\nlog_file_number=2\n"
                     "window_geometry=\"@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x3\\0\\0\\n\\\"=\\0)\"\n");
    EXPECT_EQ(test::fileContents(path).toStdString(), expected.toStdString());
    EXPECT_EQ(test::storedSetting(path, QStringLiteral("window_geometry")).toByteArray(), geometry);
    EXPECT_EQ(folderEntries(), (QStringList{settingsName, lockName}));
}

TEST_F(SettingsTest, ASaveKeepsWhatAnotherProgramSavedMeanwhile) {
    SettingsFile longLived(path);
    longLived.setValue(QStringLiteral("clean_shutdown"), false);
    ASSERT_TRUE(longLived.save());
    {
        SettingsFile language(path);
        language.setValue(QStringLiteral("language"), QStringLiteral("ja"));
    }
    longLived.setValue(QStringLiteral("clean_shutdown"), true);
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
        settings.setValue(QStringLiteral("language"), QStringLiteral("de"));
        return empty && !settings.save() && log.texts().isEmpty() &&
               settings.problem() == QStringLiteral("Settings file \"%1\" is not a regular file, starting with the "
                                                    "default settings and leaving it unchanged")
                                         .arg(path);
    }));
    EXPECT_FALSE(QFileInfo(path).isFile());
    EXPECT_EQ(folderEntries(), QStringList{settingsName});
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
        const char* key;
        QVariant value;
    } cases[] = {
        {"a marker", "clean_shutdown", false},
        {"a marker set", "NSAppSleepDisabled", true},
        {"a slot", "log_file_number", 4},
        {"a negative slot", "log_file_number", -3},
        {"a plain path", "last_log_file_path", QStringLiteral("/home/a user/Quorvel/log_3")},
        {"quotes and backslashes", "last_log_file_path", QStringLiteral("/home/\"q\"\\x/log_0")},
        {"a comma and a semicolon", "last_log_file_path", QStringLiteral("/home/a,b;c/log_1")},
        {"an equals sign, hash, percent, brackets", "last_log_file_path", QStringLiteral("/h/a=b#c%d[e]/log_2")},
        {"a leading and a trailing space", "last_log_file_path", QStringLiteral(" /home/x/log_0 ")},
        {"line breaks and control characters", "last_log_file_path", QStringLiteral("/a\nb\rc\td\x01" "b\x7f" "c")},
        {"Latin-1 followed by hex digits", "last_log_file_path", QString::fromUtf8("/home/jos\xc3\xa9" "1ab/log_0")},
        {"beyond Latin-1", "last_log_file_path", QString::fromUtf8("/home/\xe6\x97\xa5\xe6\x9c\xac/log_0")},
        {"beyond the basic plane", "last_log_file_path", QString::fromUtf8("/home/\xf0\x9f\x98\x80/log_0")},
        {"a leading @", "last_log_file_path", QStringLiteral("@home/log_0")},
        {"a NUL character", "last_log_file_path", QString::fromLatin1("a\0" "1", 3)},
        {"an empty text", "language", QString()},
        {"a language", "language", QStringLiteral("zh")},
        {"a window geometry", "window_geometry", QByteArray("\x01\xd9\xd0\xcb\x00\x03\x00\x00\n\"=\x00\x00\x01", 14)},
        {"every byte", "window_geometry", everyByte},
        {"an empty geometry", "window_geometry", QByteArray()},
        {"a key of a group", "keys/device_password/corran_model_1", QStringLiteral("0123456789abcdef")},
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
        const QString key = QString::fromLatin1(c.key);
        const QString ours = folder.filePath(QStringLiteral("ours-%1.ini").arg(row));
        const QString byQt = folder.filePath(QStringLiteral("qt-%1.ini").arg(row));
        const QString existing = folder.filePath(QStringLiteral("existing-%1.ini").arg(row++));
        {
            SettingsFile settings(ours);
            settings.setValue(key, c.value);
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
            settings.setValue(key, c.value);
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
        const QByteArray keyInGroup = QByteArray(c.key).mid(QByteArray(c.key).indexOf('/') + 1);
        for (const QByteArray& line : kept.split('\n')) {
            if (line.startsWith(keyInGroup + '=')) continue;
            EXPECT_TRUE(test::fileContents(existing).contains(line + '\n')) << line.toStdString();
        }
    }
}

// Lines as Qt reads them: a value in quotes or after a backslash goes on over
// the line end, a ";" starts a comment, a group may come twice, a key may be
// written twice (the later one counts) or in another form. Changing one key
// and adding another leaves every other value as QSettings read it.
TEST_F(SettingsTest, AChangeLeavesEveryOtherValueOfAnOddlyWrittenFileAsQtReadsIt) {
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"no heading", "language=de\nlog_file_number=2"},
        {"a quoted value over two lines", "a=\"x\nlanguage=fr\"\nlanguage=de\n"},
        {"a continued value", "a=x\\\nlanguage=fr\nlanguage=de\n[s]\nb=\\\n[General]\n"},
        {"a comment with a quote", "; \"\nlanguage=de ; \"\n[s]\nc=1\n"},
        {"line ends of three kinds", "[General]\r\nlanguage=de\r\nb=1\rc=2\r\n[s]\r\nd=3\r\n"},
        {"the key twice", "[General]\nlanguage=fr\n[s]\nlanguage=x\n[General]\nlanguage=de\n"},
        {"a quoted value open to the end", "[General]\nb=1\nlanguage=de\nz=\"open\nwindow_geometry=x"},
        {"a heading in lower case", "[general]\nlanguage=de\n\n[%General]\nlanguage=x\n"},
        {"keys in escaped and group forms", "[s]\nk%20a=1\nk\\x/y=2\n[s/t]\nz=3\n[General]\nlast%5Flog=4\n"},
        {"no line end at the end", "[s]\nb=2"},
        {"nothing", ""},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = folder.filePath(QStringLiteral("odd-%1.ini").arg(row++));
        ASSERT_TRUE(test::writeFileContents(file, c.text));
        QMap<QString, QVariant> expected = test::storedSettings(file);
        {
            SettingsFile settings(file);
            settings.setValue(QStringLiteral("language"), QStringLiteral("ja"));
            settings.setValue(QStringLiteral("log_file_number"), 3);
            settings.setValue(QStringLiteral("s/k a"), QStringLiteral("new"));
            ASSERT_TRUE(settings.save());
        }
        expected.insert(QStringLiteral("language"), QStringLiteral("ja"));
        expected.insert(QStringLiteral("log_file_number"), QStringLiteral("3"));
        expected.insert(QStringLiteral("s/k a"), QStringLiteral("new"));
        const QMap<QString, QVariant> stored = test::storedSettings(file);
        EXPECT_EQ(stored.keys(), expected.keys()) << test::fileContents(file).toStdString();
        for (const QString& key : expected.keys()) {
            EXPECT_EQ(stored.value(key), expected.value(key)) << key.toStdString() << "\n"
                                                               << test::fileContents(file).toStdString();
        }
    }
}

// Qt writes a float that is not a number so that it reads back unequal to
// itself; the line stays as it is and the save goes on.
TEST_F(SettingsTest, AValueThatReadsBackUnequalToItselfIsKeptAndDoesNotStopASave) {
    const QByteArray nan = "number=@Variant(\\0\\0\\0\\x87\\x7f\\xc0\\0\\0)\n";
    ASSERT_TRUE(test::writeFileContents(path, "[General]\nlanguage=de\n" + nan));
    test::LogCapture log;
    SettingsFile settings(path);
    settings.setValue(QStringLiteral("clean_shutdown"), false);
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
            settings.setValue(QStringLiteral("language"), QStringLiteral("fr"));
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
            settings.setValue(QStringLiteral("log_file_number"), save);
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
    settings.setValue(QStringLiteral("language"), QStringLiteral("fr"));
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
        settings.setValue(QStringLiteral("language"), QStringLiteral("fr"));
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
        settings.setValue(QStringLiteral("language"), QStringLiteral("fr"));
        if (!settings.save()) return false;
        // once a run: a later save leaves the folder alone
        if (!test::writeFileContents(later, "x")) return false;
        settings.setValue(QStringLiteral("language"), QStringLiteral("de"));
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
    const auto saver = [&](const QString& key) {
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        SettingsFile settings(path);
        bool kept = true;
        for (int count = 1; count <= saves; ++count) {
            if (count > 1 && test::storedSetting(path, key).toInt() != count - 1) kept = false;
            settings.setValue(key, count);
            kept = settings.save() && kept;
        }
        ::_exit(kept ? 0 : 1);
    };
    const pid_t first = saver(QStringLiteral("log_file_number"));
    const pid_t second = saver(QStringLiteral("keys/saves"));
    for (const pid_t pid : {first, second}) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QMap<QString, QVariant> stored = test::storedSettings(path);
    EXPECT_EQ(stored.value(QStringLiteral("log_file_number")).toInt(), saves);
    EXPECT_EQ(stored.value(QStringLiteral("keys/saves")).toInt(), saves);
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
        settings.setValue(QStringLiteral("language"), QStringLiteral("fr"));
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
            settings.setValue(QStringLiteral("language"), QStringLiteral("fr"));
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
            settings.setValue(QStringLiteral("language"), QStringLiteral("fr"));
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
