// The program as a user starts it: the built executable runs as a child
// process, offscreen, with its home, data and configuration folders in a
// temporary folder of the test's own. Each run is stopped the way a session
// stops it (SIGTERM, a clean shut-down) or killed (SIGKILL); the tests wait
// for the program's own log lines and files, never for a fixed time.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

#include "SimulatedRun.h"
#include "fixtures/ChildProcess.h"
#include "fixtures/FamilyPackage.h"
#include "fixtures/Fifo.h"
#include "fixtures/FileContents.h"
#include "fixtures/TestKeySettings.h"
#include "kelo/app/LanguageRows.h"

namespace kelo {
namespace {

constexpr int watchdogMs = 90000;
constexpr int pageCount = 12;
// The program's languages, the rows of resources/languages.txt, in the order
// the screenshot mode takes them.
const struct {
    const char* code;
    const char* nativeName;
} languageRows[] = {QUORVEL_LANGUAGE_ROWS};

// The screenshot mode's picture of a page in a language.
QString pictureName(const char* code, int page) {
    return QStringLiteral("quu_%1_%2.png").arg(QLatin1String(code)).arg(page, 2, 10, QLatin1Char('0'));
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// A folder that holds a copy of the executable with its "firmware" folder,
// the user's home and data folders, and a working folder.
class ProgramSandbox {
public:
    explicit ProgramSandbox(const QString& executable = QStringLiteral(QUORVEL_PROGRAM)) {
        EXPECT_TRUE(root_.isValid());
        for (const char* folder : {"bin/firmware", "home", "data", "config", "cache", "runtime", "tmp", "work"}) {
            EXPECT_TRUE(QDir(root_.path()).mkpath(QLatin1String(folder)));
        }
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_TRUE(QFile::copy(executable, program()));
        EXPECT_TRUE(QDir().mkpath(QFileInfo(settingsFile()).absolutePath()));
        QFile settings(settingsFile());
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly) && settings.write(test::testKeySettings()) > 0);
        QFile suppressions(leakSuppressionsFile());
        EXPECT_TRUE(suppressions.open(QIODevice::WriteOnly) &&
                    suppressions.write("leak:libqoffscreen.so\nleak:libfontconfig.so\n") > 0);
    }

    QString path(const QString& relative) const { return root_.filePath(relative); }
    QString program() const { return path(QStringLiteral("bin/quorvel-update-utility")); }
    QString firmwareFolder() const { return path(QStringLiteral("bin/firmware")); }
    QString workFolder() const { return path(QStringLiteral("work")); }
    // Where the program keeps its files: the per-user data location of
    // organisation "Quorvel" and application "Quorvel Update Utility", and
    // the settings file beside its organisation folder.
    QString dataFolder() const { return path(QStringLiteral("data/Quorvel/Quorvel Update Utility")); }
    QString settingsFile() const { return path(QStringLiteral("data/Quorvel/\"quorvel-update-utility\".ini")); }
    // For the sanitizer build's leak checker: Qt 5.15's offscreen platform
    // never deletes its screen, and fontconfig keeps its patterns until a
    // clean-up Qt does not run. Full stacks let the checker see that those
    // allocations come from there.
    QString leakSuppressionsFile() const { return path(QStringLiteral("leak-suppressions.txt")); }
    QString manifestFile() const { return dataFolder() + QStringLiteral("/catalog/firmware_file_catalog.json"); }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
        const QString sanitizerOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           sanitizerOptions + (sanitizerOptions.isEmpty() ? "" : ":") +
                               QStringLiteral("fast_unwind_on_malloc=0"));
        environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + leakSuppressionsFile());
        return environment;
    }

    QSettings settings() const { return QSettings(settingsFile(), QSettings::IniFormat); }

private:
    QTemporaryDir root_;
};

// What the program meets at a file-size limit: SIGXFSZ ignored, so that
// writes past it fail as on a disk that fills during the run, or at its
// default action, as a shell leaves it under "ulimit -f".
enum class FileSizeSignal { IGNORED, DEFAULT };

// How the program's process starts, beyond its environment: a file-size
// limit when one is given, and a standard stream it finds closed, as a
// launcher that ran it with "2>&-" leaves it.
struct ProgramStart {
    long long fileSizeLimit = 0;
    FileSizeSignal fileSizeSignal = FileSizeSignal::IGNORED;
    int closedStream = -1;
};

class ProgramProcess : public QProcess {
public:
    explicit ProgramProcess(const ProgramStart& start) : start_(start) {}

protected:
    void setupChildProcess() override {
        if (start_.fileSizeLimit > 0) test::limitFileSize(start_.fileSizeLimit);
        if (start_.fileSizeSignal == FileSizeSignal::DEFAULT) std::signal(SIGXFSZ, SIG_DFL);
        if (start_.closedStream >= 0) ::close(start_.closedStream);
    }

private:
    const ProgramStart start_;
};

// One run of the program, with its standard output collected as it arrives.
class ProgramRun {
public:
    explicit ProgramRun(const ProgramSandbox& sandbox, const QStringList& arguments = {},
                        const ProgramStart& start = {})
        : process_(start) {
        process_.setProcessEnvironment(sandbox.environment());
        process_.setWorkingDirectory(sandbox.workFolder());
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(sandbox.program(), arguments);
        EXPECT_TRUE(process_.waitForStarted(watchdogMs)) << process_.errorString().toStdString();
    }
    ~ProgramRun() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(watchdogMs);
    }

    // Runs until condition holds, looking at it again after each piece of
    // output and at least every pollMs; false when the program ended first
    // or the watchdog expired.
    bool waitFor(const std::function<bool()>& condition, int pollMs = 100) {
        QElapsedTimer watchdog;
        watchdog.start();
        while (!condition()) {
            if (process_.state() == QProcess::NotRunning || watchdog.hasExpired(watchdogMs)) return false;
            if (process_.waitForReadyRead(pollMs)) output_ += process_.readAllStandardOutput();
        }
        return true;
    }
    bool waitForLine(const QString& text) {
        return waitFor([&] { return QString::fromLatin1(output_).contains(text); });
    }

    // Asks the program to stop as a session does; true when it shut down
    // cleanly with exit code 0.
    bool terminate() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(watchdogMs)) return false;
        output_ += process_.readAllStandardOutput();
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    // Sends SIGTERM in a tight loop until the program has ended, as a flood
    // of requests would; true when it shut down cleanly with exit code 0.
    // Only the loop's own look at the process reaps it, so no signal can
    // reach another process that took its number afterwards.
    bool terminateByFlood() {
        const auto processId = static_cast<pid_t>(process_.processId());
        QElapsedTimer watchdog;
        watchdog.start();
        while (process_.state() != QProcess::NotRunning) {
            if (watchdog.hasExpired(watchdogMs)) return false;
            for (int count = 0; count < 100; ++count) ::kill(processId, SIGTERM);
            process_.waitForFinished(0);
        }
        output_ += process_.readAllStandardOutput();
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    // Waits for the program to end on its own; true when it shut down cleanly
    // with exit code 0.
    bool waitForCleanEnd() {
        if (!waitFor([] { return false; }) && process_.state() != QProcess::NotRunning) return false;
        process_.waitForFinished(watchdogMs);
        output_ += process_.readAllStandardOutput();
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    void kill() {
        process_.kill();
        process_.waitForFinished(watchdogMs);
    }
    qint64 processId() const { return process_.processId(); }

    QString output() const { return QString::fromLatin1(output_); }
    std::string errors() { return process_.readAllStandardError().toStdString(); }

private:
    ProgramProcess process_;
    QByteArray output_;
};

TEST(ProgramTest, APackageInTheFirmwareFolderBesideTheExecutableIsCatalogued) {
    ProgramSandbox sandbox;
    ASSERT_TRUE(QDir().mkpath(sandbox.firmwareFolder() + QStringLiteral("/nested")));
    const QString package = sandbox.firmwareFolder() + QStringLiteral("/nested/family.zpk");
    // control pods of both detector types at 1.79.4 for hardware 3, the Talvik
    // sub-system at 3.2.1 for hardware 1
    test::FamilyPackage().write(package);
    const QString notes = sandbox.firmwareFolder() + QStringLiteral("/notes.txt");
    ASSERT_TRUE(QFile(notes).open(QIODevice::WriteOnly));

    {
        ProgramRun run(sandbox);
        ASSERT_TRUE(run.waitForLine(QStringLiteral("Added 2 of 2 firmware image sets from ") + package))
            << run.output().toStdString() << run.errors();
        ASSERT_TRUE(run.waitForLine(QStringLiteral("No firmware found in ") + notes)) << run.output().toStdString();
        ASSERT_TRUE(run.terminate()) << run.output().toStdString() << run.errors();
        EXPECT_TRUE(run.output().contains(QStringLiteral("   Loc: [:0] I - Stopping on a termination request\n")));
    }

    const QJsonObject manifest = QJsonDocument::fromJson(contentsOf(sandbox.manifestFile())).object();
    EXPECT_EQ(manifest.keys(), (QStringList{QStringLiteral("KORVEX 700"), QStringLiteral("KORVEX 900")}));
    for (const QString& key : manifest.keys()) {
        const QJsonArray entries = manifest.value(key).toArray();
        ASSERT_EQ(entries.size(), 1) << key.toStdString();
        const QJsonObject entry = entries.first().toObject();
        EXPECT_EQ(entry.value(QStringLiteral("controlPodVersion")).toString(), QStringLiteral("1.79.4"));
        EXPECT_EQ(entry.value(QStringLiteral("talvikSoftwareVersion")).toString(), QStringLiteral("3.2.1"));
        EXPECT_EQ(entry.value(QStringLiteral("compatibleControlPodHardwareVersion")).toInt(), 3);
        EXPECT_EQ(entry.value(QStringLiteral("talvikHardwareVersion")).toInt(), 1);
    }
    // the catalogue keeps its own copy, named by the package's MD5
    const QByteArray packageBytes = contentsOf(package);
    EXPECT_EQ(contentsOf(sandbox.dataFolder() + QStringLiteral("/catalog/") +
                         QString::fromLatin1(QCryptographicHash::hash(packageBytes, QCryptographicHash::Md5).toHex())),
              packageBytes);
    // the data folder has no firmware folder of its own
    EXPECT_FALSE(QFileInfo::exists(sandbox.dataFolder() + QStringLiteral("/firmware")));

    const QSettings settings = sandbox.settings();
    EXPECT_TRUE(settings.value(QStringLiteral("clean_shutdown")).toBool());
    EXPECT_EQ(settings.value(QStringLiteral("log_file_number")).toInt(), 0);
    EXPECT_EQ(settings.value(QStringLiteral("language")).toString(), QStringLiteral("en"));
    EXPECT_TRUE(settings.contains(QStringLiteral("window_geometry")));
    EXPECT_FALSE(QFileInfo::exists(sandbox.dataFolder() + QStringLiteral("/last_crash.log")));
}

TEST(ProgramTest, AStartAfterAKilledRunKeepsThatRunsLogAsTheCrashLog) {
    ProgramSandbox sandbox;
    const QString notes = sandbox.firmwareFolder() + QStringLiteral("/notes.txt");
    ASSERT_TRUE(QFile(notes).open(QIODevice::WriteOnly));
    const QString started = QStringLiteral("No firmware found in ") + notes;
    const QString firstLog = sandbox.dataFolder() + QStringLiteral("/log_0");
    const QString crashLog = sandbox.dataFolder() + QStringLiteral("/last_crash.log");

    {
        ProgramRun run(sandbox);
        ASSERT_TRUE(run.waitForLine(started)) << run.output().toStdString() << run.errors();
        run.kill();
    }
    EXPECT_FALSE(QFileInfo::exists(crashLog));
    const QByteArray killedRunsLog = contentsOf(firstLog);
    EXPECT_TRUE(QString::fromLatin1(killedRunsLog).contains(started));

    {
        ProgramRun run(sandbox);
        ASSERT_TRUE(run.waitForLine(started)) << run.output().toStdString();
        ASSERT_TRUE(run.terminate()) << run.output().toStdString() << run.errors();
    }
    EXPECT_EQ(contentsOf(crashLog), killedRunsLog);
    EXPECT_EQ(contentsOf(firstLog), killedRunsLog);  // the second run wrote slot 1
    EXPECT_TRUE(QString::fromLatin1(contentsOf(sandbox.dataFolder() + QStringLiteral("/log_1"))).contains(started));

    // a clean end leaves the copy as it is and makes no new one
    {
        ProgramRun run(sandbox);
        ASSERT_TRUE(run.waitForLine(started)) << run.output().toStdString();
        ASSERT_TRUE(run.terminate()) << run.output().toStdString() << run.errors();
    }
    EXPECT_EQ(contentsOf(crashLog), killedRunsLog);
    EXPECT_EQ(sandbox.settings().value(QStringLiteral("log_file_number")).toInt(), 2);
}

// The data folder on a disk that fills during the run, here a file-size limit
// just above the size of the settings file: the settings, with the user's key
// settings, must survive whole, and the run must still use those keys.
TEST(ProgramTest, ADiskThatFillsLeavesTheSettingsAsTheyWereAndTheRunUsesTheirKeys) {
    ProgramSandbox sandbox;
    const QString package = sandbox.firmwareFolder() + QStringLiteral("/family.zpk");
    test::FamilyPackage().write(package);
    const QByteArray settings = test::fileContents(sandbox.settingsFile());
    ASSERT_FALSE(settings.isEmpty());
    {
        ProgramRun run(sandbox, {}, {settings.size() + 16});
        // the image sets are found only with the keys of the settings file
        ASSERT_TRUE(run.waitForLine(QStringLiteral(" of 2 firmware image sets from ") + package))
            << run.output().toStdString() << run.errors();
        ASSERT_TRUE(run.terminate()) << run.output().toStdString() << run.errors();
        const QString failure = QStringLiteral("   Loc: [:0] W - Settings file \"%1\" could not be saved, left "
                                               "unchanged - File too large\n")
                                    .arg(sandbox.settingsFile());
        EXPECT_EQ(run.output().count(failure), 1) << run.output().toStdString();
    }
    EXPECT_EQ(test::fileContents(sandbox.settingsFile()), settings);
    // beside it only the lock file of the saves, which holds nothing
    EXPECT_EQ(QDir(QFileInfo(sandbox.settingsFile()).absolutePath())
                  .entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("\"quorvel-update-utility\".ini"),
                           QStringLiteral("\"quorvel-update-utility\".ini.lock")}));
    EXPECT_EQ(QFileInfo(sandbox.settingsFile() + QStringLiteral(".lock")).size(), 0);
}

// Under a small file-size limit with SIGXFSZ at its default action, as a
// shell leaves it under "ulimit -f", the log file stops taking lines at its
// first one: the program is not killed by the signal, says once that it
// cannot write the log, logs on to standard output and ends normally.
TEST(ProgramTest, ALogFileStoppedByAFileSizeLimitIsSaidOnceAndTheRunGoesOn) {
    ProgramSandbox sandbox;
    const QString notes = sandbox.firmwareFolder() + QStringLiteral("/notes.txt");
    ASSERT_TRUE(QFile(notes).open(QIODevice::WriteOnly));
    const QString log = sandbox.dataFolder() + QStringLiteral("/log_0");
    constexpr long long limit = 64;
    {
        ProgramRun run(sandbox, {}, {limit, FileSizeSignal::DEFAULT});
        ASSERT_TRUE(run.waitForLine(QStringLiteral("No firmware found in ") + notes))
            << run.output().toStdString() << run.errors();
        ASSERT_TRUE(run.terminate()) << run.output().toStdString() << run.errors();
        const QString warning = QStringLiteral("   Loc: [:0] W - Log file \"%1\" cannot be written - File too large, "
                                               "logging to standard output only\n")
                                    .arg(log);
        EXPECT_EQ(run.output().count(warning), 1) << run.output().toStdString();
        EXPECT_TRUE(run.output().contains(QStringLiteral("   Loc: [:0] I - Stopping on a termination request\n")));
    }
    EXPECT_LE(QFileInfo(log).size(), limit);
}

// What a descriptor of a running process is open on, as /proc shows it: a
// path, or "pipe:[<inode>]" and the like.
std::string descriptorTarget(qint64 processId, int descriptor) {
    const QByteArray link = QStringLiteral("/proc/%1/fd/%2").arg(processId).arg(descriptor).toLocal8Bit();
    char target[4096];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    return length < 0 ? std::string("closed") : std::string(target, static_cast<std::size_t>(length));
}

// A launcher or a script that starts the program with standard output or
// standard error closed: on X11 the connection to the display would take the
// free number and the log lines would go into it. The closed stream is
// /dev/null in the running program and the open one is still the caller's
// pipe; the run starts (its log file says so, standard output may be gone)
// and stops on request.
TEST(ProgramTest, AStandardStreamClosedAtTheStartIsOpenedOnDevNull) {
    for (const int closed : {STDOUT_FILENO, STDERR_FILENO}) {
        SCOPED_TRACE(closed);
        ProgramSandbox sandbox;
        const QString notes = sandbox.firmwareFolder() + QStringLiteral("/notes.txt");
        ASSERT_TRUE(QFile(notes).open(QIODevice::WriteOnly));
        const QString log = sandbox.dataFolder() + QStringLiteral("/log_0");

        ProgramRun run(sandbox, {}, {0, FileSizeSignal::IGNORED, closed});
        ASSERT_TRUE(run.waitFor([&] { return contentsOf(log).contains(QFile::encodeName(notes)); }))
            << contentsOf(log).toStdString() << run.errors();
        for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
            const std::string target = descriptorTarget(run.processId(), stream);
            if (stream == closed) {
                EXPECT_EQ(target, "/dev/null") << stream;
            } else {
                EXPECT_EQ(target.rfind("pipe:", 0), 0u) << stream << " " << target;
            }
        }
        ASSERT_TRUE(run.terminate()) << contentsOf(log).toStdString() << run.errors();
        EXPECT_TRUE(contentsOf(log).contains("Stopping on a termination request")) << contentsOf(log).toStdString();
    }
}

// A FIFO where the settings file or this run's log slot lies would block the
// start in its open, before the event loop could take a termination request.
// The run must start, say so and stop on request; the watchdog of the run
// ends it should it hang.
TEST(ProgramTest, AFifoInPlaceOfTheSettingsOrTheLogNeverHangsTheStart) {
    const struct {
        const char* name;
        std::function<QString(const ProgramSandbox&)> fifo;
        QString warning;
    } cases[] = {
        {"settings file", [](const ProgramSandbox& sandbox) { return sandbox.settingsFile(); },
         QStringLiteral("Settings file \"%1\" is not a regular file, starting with the default settings and leaving it "
                        "unchanged")},
        {"log slot", [](const ProgramSandbox& sandbox) { return sandbox.dataFolder() + QStringLiteral("/log_0"); },
         QStringLiteral("Log file \"%1\" is not a regular file, logging to standard output only")},
    };
    for (const auto& c : cases) {
        ProgramSandbox sandbox;
        const QString fifo = c.fifo(sandbox);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(fifo).absolutePath()));
        QFile::remove(fifo);
        ASSERT_TRUE(test::makeFifo(fifo)) << c.name;
        const QString notes = sandbox.firmwareFolder() + QStringLiteral("/notes.txt");
        ASSERT_TRUE(QFile(notes).open(QIODevice::WriteOnly));

        ProgramRun run(sandbox);
        ASSERT_TRUE(run.waitForLine(QStringLiteral("No firmware found in ") + notes))
            << c.name << run.output().toStdString() << run.errors();
        ASSERT_TRUE(run.terminate()) << c.name << run.output().toStdString() << run.errors();
        EXPECT_EQ(run.output().count(QStringLiteral("   Loc: [:0] W - ") + c.warning.arg(fifo) + QLatin1Char('\n')), 1)
            << c.name << run.output().toStdString();
        EXPECT_FALSE(QFileInfo(fifo).isFile()) << c.name;
    }
}

// File names come from outside: one holding a line break must not write what
// reads as a line of the program's own, and one that is not valid UTF-8 is
// not passed over without a word.
TEST(ProgramTest, FileNamesFromTheFirmwareFolderCannotForgeALogLine) {
    ProgramSandbox sandbox;
    const QString forged = QStringLiteral("   Loc: [:0] I - Added 2 of 2 firmware image sets from x.zpk");
    const QString evil = sandbox.firmwareFolder() + QStringLiteral("/evil\n") + forged;
    ASSERT_TRUE(test::writeFileContents(evil, "not a package"));
    const QByteArray badName = QFile::encodeName(sandbox.firmwareFolder()) + "/caf\xe9.zpk";
    {
        std::FILE* file = std::fopen(badName.constData(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    const QString undecodable = QStringLiteral("No firmware found in ") + sandbox.firmwareFolder() +
                                QStringLiteral("/caf?.zpk - the file name is not valid UTF-8\n");
    {
        ProgramRun run(sandbox);
        ASSERT_TRUE(run.waitForLine(undecodable)) << run.output().toStdString() << run.errors();
        ASSERT_TRUE(run.waitForLine(QStringLiteral("File not large enough to hold main header")))
            << run.output().toStdString();
        ASSERT_TRUE(run.terminate()) << run.output().toStdString() << run.errors();
    }
    std::remove(badName.constData());  // Qt cannot list it, so the sandbox could not remove it
    const QString log = QString::fromLatin1(test::fileContents(sandbox.dataFolder() + QStringLiteral("/log_0")));
    const QStringList lines = log.split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.filter(QStringLiteral("evil")).size() == 1) << log.toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("evil")).value(0).contains(QStringLiteral("evil\\n") + forged))
        << log.toStdString();
    for (const QString& line : lines) EXPECT_FALSE(line.startsWith(forged)) << log.toStdString();
}

// A link to a folder in the firmware folder is not followed, and the log
// says so, naming it; the package behind it is not catalogued.
TEST(ProgramTest, ALinkToAFolderInTheFirmwareFolderIsNamedAndNotFollowed) {
    ProgramSandbox sandbox;
    const QString outside = sandbox.path(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    test::FamilyPackage().write(outside + QStringLiteral("/family.zpk"));
    const QString link = sandbox.firmwareFolder() + QStringLiteral("/more");
    ASSERT_TRUE(QFile::link(outside, link));
    {
        ProgramRun run(sandbox);
        ASSERT_TRUE(run.waitForLine(QStringLiteral("   Loc: [:0] I - No firmware found in ") + link +
                                    QStringLiteral(" - a link to a folder is not followed\n")))
            << run.output().toStdString() << run.errors();
        ASSERT_TRUE(run.terminate()) << run.output().toStdString() << run.errors();
        EXPECT_FALSE(run.output().contains(QStringLiteral("firmware image sets from"))) << run.output().toStdString();
    }
    EXPECT_TRUE(QJsonDocument::fromJson(contentsOf(sandbox.manifestFile())).object().isEmpty());
}

// The run ends by itself once it has saved every picture, in the ordinary
// shut-down, and leaves the user's settings as they were: the languages it
// drew are not stored, and a first start stores none either.
TEST(ProgramTest, TheScreenshotModeSavesEveryPageInEveryLanguageToTheWorkingFolder) {
    ProgramSandbox sandbox;
    const QDir work(sandbox.workFolder());
    {
        ProgramRun run(sandbox, {QStringLiteral("--ss-for-marketing")});
        ASSERT_TRUE(run.waitForCleanEnd()) << run.output().toStdString() << run.errors();
    }
    EXPECT_FALSE(sandbox.settings().contains(QStringLiteral("language")));
    EXPECT_FALSE(sandbox.settings().contains(QStringLiteral("window_geometry")));
    EXPECT_TRUE(sandbox.settings().value(QStringLiteral("clean_shutdown")).toBool());

    QStringList expected;
    for (const auto& row : languageRows) {
        for (int page = 0; page < pageCount; ++page) {
            expected.append(pictureName(row.code, page));
        }
    }
    expected.sort();
    EXPECT_EQ(work.entryList(QDir::Files, QDir::Name), expected);
    EXPECT_TRUE(QDir(sandbox.path(QStringLiteral("bin"))).entryList({QStringLiteral("quu_*")}).isEmpty());
    EXPECT_TRUE(QDir(sandbox.dataFolder()).entryList({QStringLiteral("quu_*")}).isEmpty());

    for (const char* code : {"de", "ja"}) {
        for (int page = 0; page < pageCount; ++page) {
            const QImage english(work.filePath(pictureName("en", page)));
            const QImage other(work.filePath(pictureName(code, page)));
            ASSERT_FALSE(english.isNull());
            ASSERT_FALSE(other.isNull());
            EXPECT_EQ(other.size(), english.size());
            EXPECT_FALSE(other.convertToFormat(QImage::Format_ARGB32) == english.convertToFormat(QImage::Format_ARGB32))
                << code << " page " << page;
        }
    }
}

TEST(ProgramTest, TheScreenshotModeKeepsTheStoredLanguage) {
    ProgramSandbox sandbox;
    ASSERT_TRUE(test::writeFileContents(sandbox.settingsFile(), "[General]\nlanguage=de\n\n" + test::testKeySettings()));
    {
        ProgramRun run(sandbox, {QStringLiteral("--ss-for-marketing")});
        ASSERT_TRUE(run.waitForCleanEnd()) << run.output().toStdString() << run.errors();
    }
    const char* lastLanguage = languageRows[std::size(languageRows) - 1].code;
    EXPECT_TRUE(QFileInfo::exists(QDir(sandbox.workFolder()).filePath(pictureName(lastLanguage, pageCount - 1))));
    EXPECT_EQ(sandbox.settings().value(QStringLiteral("language")).toString(), QStringLiteral("de"));
    EXPECT_TRUE(sandbox.settings().value(QStringLiteral("clean_shutdown")).toBool());
}

// Counts what happens to files in the folders it watches (inotify), in a
// shared folder only to files whose names begin with a prefix.
class FolderEvents {
public:
    FolderEvents(const QStringList& folders, const QString& sharedFolder, const QString& prefix)
        : prefix_(QFile::encodeName(prefix)) {
        descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const uint32_t events = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE;
        for (const QString& folder : folders) {
            ::inotify_add_watch(descriptor_, QFile::encodeName(folder).constData(), events);
        }
        shared_ = ::inotify_add_watch(descriptor_, QFile::encodeName(sharedFolder).constData(), events);
    }
    ~FolderEvents() { ::close(descriptor_); }
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    bool available() const { return descriptor_ >= 0; }
    // The events seen since the last call.
    int take() {
        alignas(inotify_event) char buffer[16384];
        int count = 0;
        for (ssize_t length; (length = ::read(descriptor_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t offset = 0; offset < length;) {
                inotify_event event;
                std::memcpy(&event, buffer + offset, sizeof event);
                const QByteArray name(buffer + offset + sizeof event);
                offset += static_cast<ssize_t>(sizeof event + event.len);
                if (event.wd != shared_ || (event.len > 0 && name.startsWith(prefix_))) ++count;
            }
        }
        return count;
    }

private:
    const QByteArray prefix_;
    int descriptor_ = -1;
    int shared_ = -1;
};

// Runs killed (SIGKILL) at many points of their saves, at the start and in
// the shut-down, each after a different number of file events in the
// settings and runtime folders (and on the settings' names in the
// shared-memory folder), then one clean start: afterwards no file but
// the settings file holds a key, beside it, in the runtime folder or in the
// shared-memory folder, where earlier versions drafted the settings. The
// settings carry a mark of this test's own, so that only copies of them count.
TEST(ProgramTest, RunsKilledDuringSavesLeaveNoCopyOfTheKeysOnceTheNextRunHasSaved) {
    ProgramSandbox sandbox;
    const QString notes = sandbox.firmwareFolder() + QStringLiteral("/notes.txt");
    ASSERT_TRUE(QFile(notes).open(QIODevice::WriteOnly));
    const QString started = QStringLiteral("No firmware found in ") + notes;
    const QByteArray mark = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    ASSERT_TRUE(test::writeFileContents(sandbox.settingsFile(),
                                        "[General]\nmark=" + mark + "\n\n" + test::testKeySettings()));
    const QString settingsFolder = QFileInfo(sandbox.settingsFile()).absolutePath();
    const QString runtime = sandbox.path(QStringLiteral("runtime"));
    FolderEvents events({settingsFolder, runtime}, QStringLiteral("/dev/shm"),
                        QFileInfo(sandbox.settingsFile()).fileName());
    ASSERT_TRUE(events.available());

    struct KillPoint {
        bool inShutDown;
        int events;
    };
    std::vector<KillPoint> points;
    for (int count = 1; count <= 16; ++count) points.push_back({false, count});
    for (int count = 1; count <= 8; ++count) points.push_back({true, count});
    for (const KillPoint& point : points) {
        SCOPED_TRACE(testing::Message() << (point.inShutDown ? "shut-down" : "start") << " event " << point.events);
        ProgramRun run(sandbox);
        if (point.inShutDown) {
            ASSERT_TRUE(run.waitForLine(started)) << run.output().toStdString() << run.errors();
            events.take();
            ::kill(static_cast<pid_t>(run.processId()), SIGTERM);
        } else {
            events.take();
        }
        // killed once the events have come, or once the start is complete
        // should this start make fewer
        int seen = 0;
        run.waitFor(
            [&] {
                seen += events.take();
                return seen >= point.events || (!point.inShutDown && run.output().contains(started));
            },
            1);
        run.kill();
    }
    {
        ProgramRun run(sandbox);
        ASSERT_TRUE(run.waitForLine(started)) << run.output().toStdString() << run.errors();
        ASSERT_TRUE(run.terminate()) << run.output().toStdString() << run.errors();
    }

    const QByteArray keys = test::testKeySettings();
    const QList<QByteArray> keyLines = keys.split('\n');
    QList<QByteArray> keyValues;
    for (const QByteArray& line : keyLines) {
        if (line.contains('=')) keyValues.append(line.mid(line.indexOf('=') + 1));
    }
    ASSERT_FALSE(keyValues.isEmpty());
    const QByteArray settingsName = QFile::encodeName(QFileInfo(sandbox.settingsFile()).fileName());
    for (const QString& folder : {settingsFolder, runtime, QStringLiteral("/dev/shm")}) {
        const bool shared = folder == QLatin1String("/dev/shm");
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (file.absoluteFilePath() == QFileInfo(sandbox.settingsFile()).absoluteFilePath()) continue;
            if (shared && !QFile::encodeName(file.fileName()).startsWith(settingsName)) continue;
            const QByteArray contents = test::fileContents(file.absoluteFilePath());
            if (shared && !contents.contains(mark)) continue;
            for (const QByteArray& value : keyValues) {
                EXPECT_FALSE(contents.contains(value)) << file.absoluteFilePath().toStdString();
            }
        }
    }
    // and the settings file holds every key still
    EXPECT_TRUE(test::fileContents(sandbox.settingsFile()).contains(keyValues.first()));
    EXPECT_EQ(sandbox.settings().value(QStringLiteral("mark")).toByteArray(), mark);
}

TEST(SimulatedDetectorProgramTest, AClickOnInstallPutsThePackageOntoTheDetector) {
    // The test-only build: the real start-up, window and workflow against a
    // simulated detector on the fake bus; its driver presses INSTALL, checks
    // the detector's images on the completion page and presses QUIT.
    ProgramSandbox sandbox(QStringLiteral(QUORVEL_SIMULATED_PROGRAM));
    const QString package = sandbox.firmwareFolder() + QStringLiteral("/simulated.zpk");
    test::simulatedRunPackage().write(package);
    {
        ProgramRun run(sandbox);
        ASSERT_TRUE(run.waitForLine(QString::fromLatin1(test::simulatedRunQuitPressed)))
            << run.output().toStdString() << run.errors();
        ASSERT_TRUE(run.waitForCleanEnd()) << run.output().toStdString() << run.errors();

        QStringList pages;
        for (const QString& line : run.output().split(QLatin1Char('\n'))) {
            const int at = line.indexOf(QStringLiteral("Simulated run: page "));
            if (at >= 0) pages.append(line.mid(at + 20));
        }
        EXPECT_EQ(pages.join(QLatin1Char(' ')).toStdString(),
                  "pagePleaseConnect pageUpdatesAvailable pageExtracting pageInstalling pageInstallationComplete");
        EXPECT_TRUE(run.output().contains(QString::fromLatin1(test::simulatedRunInstallPressed)));
        EXPECT_TRUE(run.output().contains(QString::fromLatin1(test::simulatedRunImagesReceived)))
            << run.output().toStdString();
    }
    EXPECT_TRUE(sandbox.settings().value(QStringLiteral("clean_shutdown")).toBool());
}

// The output of a run asked to stop during its installation: it said once
// that it waits, the installation ran to its end, and then it stopped once.
void expectTheStopWaitedForTheInstallation(const QString& output) {
    EXPECT_EQ(output.count(QStringLiteral("Stopping once the installation has ended")), 1) << output.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("Stopping on a termination request")), 1) << output.toStdString();
    const int waiting = output.indexOf(QStringLiteral("Stopping once the installation has ended"));
    const int held = output.indexOf(QString::fromLatin1(test::simulatedRunImagesReceived));
    const int stopping = output.indexOf(QStringLiteral("Stopping on a termination request"));
    EXPECT_GE(waiting, 0);
    EXPECT_GT(held, waiting) << output.toStdString();
    EXPECT_GT(stopping, held);
    EXPECT_TRUE(output.contains(QStringLiteral("Simulated run: page pageInstallationComplete")));
}

// A session that ends during an update (the terminal closed, Ctrl+C, a
// log-out) does not cut the installation short: the program stops once the
// installation has ended, and a second request changes nothing.
TEST(SimulatedDetectorProgramTest, AStopRequestDuringTheInstallationWaitsForItsEnd) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        ProgramSandbox sandbox(QStringLiteral(QUORVEL_SIMULATED_PROGRAM));
        test::simulatedRunPackage().write(sandbox.firmwareFolder() + QStringLiteral("/simulated.zpk"));
        {
            ProgramRun run(sandbox, {QString::fromLatin1(test::simulatedRunStopArgument), QString::number(signal)});
            ASSERT_TRUE(run.waitForCleanEnd()) << run.output().toStdString() << run.errors();

            EXPECT_EQ(run.output().count(QString::fromLatin1(test::simulatedRunSignalSent)), 2)
                << run.output().toStdString();
            expectTheStopWaitedForTheInstallation(run.output());
        }
        EXPECT_TRUE(sandbox.settings().value(QStringLiteral("clean_shutdown")).toBool());
    }
}

// Thousands of SIGTERM from a tight loop, faster than the event loop reads
// them, neither block the program in its signal handler nor cut the
// installation short: one pending request is enough. Should the program
// hang, the run's watchdog ends it and the test fails.
TEST(SimulatedDetectorProgramTest, AFloodOfStopRequestsDuringTheInstallationBlocksNothing) {
    ProgramSandbox sandbox(QStringLiteral(QUORVEL_SIMULATED_PROGRAM));
    test::simulatedRunPackage().write(sandbox.firmwareFolder() + QStringLiteral("/simulated.zpk"));
    {
        ProgramRun run(sandbox, {QString::fromLatin1(test::simulatedRunFloodArgument), QStringLiteral("5000")});
        ASSERT_TRUE(run.waitForCleanEnd()) << run.output().toStdString() << run.errors();

        EXPECT_EQ(run.output().count(QString::fromLatin1(test::simulatedRunFloodSent)), 1)
            << run.output().toStdString();
        EXPECT_LT(run.output().indexOf(QString::fromLatin1(test::simulatedRunFloodSent)),
                  run.output().indexOf(QStringLiteral("Stopping once the installation has ended")));
        expectTheStopWaitedForTheInstallation(run.output());
    }
    EXPECT_TRUE(sandbox.settings().value(QStringLiteral("clean_shutdown")).toBool());
}

// SIGTERM in a tight loop from the moment the program is up (its first log
// line; before its signal handlers are set any program ends at the first
// one) until it has ended, through its whole shut-down: the program stops
// once, saves its settings and ends with status 0, never by a signal of the
// flood. Flooded from the start, it stops at once; from the installation on,
// once the installation has ended.
TEST(SimulatedDetectorProgramTest, AFloodOfStopRequestsUntilTheEndLeavesACleanExit) {
    const struct {
        const char* name;
        const char* floodFrom;
        std::function<void(const QString& output)> expect;
    } cases[] = {
        {"from the start", "",
         [](const QString& output) {
             EXPECT_EQ(output.count(QStringLiteral("Stopping on a termination request")), 1) << output.toStdString();
         }},
        {"from the installation on", "Simulated run: page pageInstalling", &expectTheStopWaitedForTheInstallation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramSandbox sandbox(QStringLiteral(QUORVEL_SIMULATED_PROGRAM));
        test::simulatedRunPackage().write(sandbox.firmwareFolder() + QStringLiteral("/simulated.zpk"));
        {
            ProgramRun run(sandbox);
            ASSERT_TRUE(run.waitFor([&] { return !run.output().isEmpty(); })) << run.errors();
            ASSERT_TRUE(run.waitForLine(QString::fromLatin1(c.floodFrom))) << run.output().toStdString();
            ASSERT_TRUE(run.terminateByFlood()) << run.output().toStdString() << run.errors();
            c.expect(run.output());
        }
        EXPECT_TRUE(sandbox.settings().value(QStringLiteral("clean_shutdown")).toBool());
    }
}

}  // namespace
}  // namespace kelo
