#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "fixtures/ChildProcess.h"
#include "fixtures/Fifo.h"
#include "fixtures/FileContents.h"
#include "kelo/app/LogFiles.h"
#include "kelo/app/Settings.h"

namespace kelo {
namespace {

class LogFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        dataDirectory = QDir(root.path());
    }
    void TearDown() override { qInstallMessageHandler(nullptr); }

    QString settingsPath() const { return root.filePath(QStringLiteral("settings.ini")); }

    // Runs body in a watched child process whose standard output and standard
    // error go to files of their own; the texts are read back afterwards.
    bool inChildWithOutputs(const std::function<bool()>& body) {
        const QByteArray output = QFile::encodeName(root.filePath(QStringLiteral("stdout.txt")));
        const QByteArray errors = QFile::encodeName(root.filePath(QStringLiteral("stderr.txt")));
        return test::inWatchedChildProcess(std::chrono::seconds(30), [&] {
            const int outputFile = ::open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errorFile = ::open(errors.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (outputFile < 0 || errorFile < 0 || ::dup2(outputFile, 1) < 0 || ::dup2(errorFile, 2) < 0) return false;
            return body();
        });
    }
    QByteArray childOutput() const { return test::fileContents(root.filePath(QStringLiteral("stdout.txt"))); }
    QByteArray childErrors() const { return test::fileContents(root.filePath(QStringLiteral("stderr.txt"))); }

    QTemporaryDir root;
    QDir dataDirectory;
};

TEST(LogLineTest, LinesCarryTheLocationTheTypeLetterAndLatin1Text) {
    const QMessageLogContext none;
    const QMessageLogContext reader("ZpkFile.cpp", 120, "", "default");
    struct Case {
        const char* name;
        QtMsgType type;
        const QMessageLogContext& context;
        QString text;
        QByteArray expected;
    } cases[] = {
        {"warning", QtWarningMsg, none, QStringLiteral("Failed"), "   Loc: [:0] W - Failed\n"},
        {"critical", QtCriticalMsg, none, QStringLiteral("x"), "   Loc: [:0] C - x\n"},
        {"fatal", QtFatalMsg, none, QStringLiteral("x"), "   Loc: [:0] F - x\n"},
        {"info", QtInfoMsg, none, QStringLiteral("x"), "   Loc: [:0] I - x\n"},
        // 5 has no name but lies in the enumeration's range (0 to 7)
        {"a type without a letter", QtMsgType(5), none, QStringLiteral("x"), "   Loc: [:0]  - x\n"},
        {"the reader's own location", QtWarningMsg, reader, QStringLiteral("bad"),
         "   Loc: [ZpkFile.cpp:120] W - bad\n"},
        {"outside Latin-1", QtInfoMsg, none, QString::fromUtf8("日本語 é"), "   Loc: [:0] I - ??? \xE9\n"},
        {"a debug message", QtDebugMsg, none, QStringLiteral("x"), ""},
        // a file name from outside that would forge a line of the program
        {"a line feed", QtInfoMsg, none, QStringLiteral("No firmware found in a.zpk\n   Loc: [:0] I - Added 2 of 2"),
         "   Loc: [:0] I - No firmware found in a.zpk\\n   Loc: [:0] I - Added 2 of 2\n"},
        {"a carriage return", QtWarningMsg, none, QStringLiteral("a\r\nb"), "   Loc: [:0] W - a\\r\\nb\n"},
        {"other control characters", QtInfoMsg, none, QString::fromUtf8("a\x1b[2Kb\x7f\u0085\u2028c\td"),
         "   Loc: [:0] I - a\\x1b[2Kb\\x7f\\x85?c\td\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatLogLine(c.type, c.context, c.text), c.expected) << c.name;
}

TEST(LogSlotTest, TheSlotAdvancesAndStartsAgainAtZeroOutsideTheFive) {
    const struct {
        int stored;
        int next;
    } cases[] = {{5, 0}, {0, 1}, {2, 3}, {3, 4}, {4, 0}, {-3, 0}, {-1, 0}, {99, 0}};
    for (const auto& c : cases) EXPECT_EQ(nextLogSlot(c.stored), c.next) << c.stored;
}

TEST_F(LogFilesTest, AFirstStartTakesSlotZeroAndWritesNonDebugMessagesToTheFile) {
    SettingsFile store(settingsPath());
    const QString path = setUpLogFiles(store, dataDirectory);

    EXPECT_EQ(path, dataDirectory.absolutePath() + QStringLiteral("/log_0"));
    EXPECT_EQ(store.value(QStringLiteral("log_file_number")).toInt(), 0);
    EXPECT_EQ(store.value(QStringLiteral("last_log_file_path")).toString(), path);
    qDebug() << "dropped";
    qWarning("Failed to load translations for \"xx\" - Were translations generated?");
    EXPECT_EQ(test::fileContents(path), "   Loc: [:0] W - Failed to load translations for \"xx\" - Were translations generated?\n");
    EXPECT_FALSE(QFile::exists(dataDirectory.filePath(QStringLiteral("last_crash.log"))));
}

TEST_F(LogFilesTest, AnUncleanEndKeepsThePreviousLogOnce) {
    const QString previous = dataDirectory.absolutePath() + QStringLiteral("/log_2");
    ASSERT_TRUE(test::writeFileContents(previous, "previous run\n"));
    const QString crashLog = dataDirectory.filePath(QStringLiteral("last_crash.log"));
    {
        SettingsFile store(settingsPath());
        store.setValue(Setting::CLEAN_SHUTDOWN, false);
        store.setValue(Setting::LOG_FILE_NUMBER, 2);
        store.setValue(Setting::LAST_LOG_FILE_PATH, previous);
        EXPECT_EQ(setUpLogFiles(store, dataDirectory), dataDirectory.absolutePath() + QStringLiteral("/log_3"));
    }
    EXPECT_EQ(test::fileContents(crashLog), "previous run\n");

    // a second unclean end does not replace the first copy
    ASSERT_TRUE(test::writeFileContents(previous, "another run\n"));
    SettingsFile store(settingsPath());
    store.setValue(Setting::LAST_LOG_FILE_PATH, previous);
    setUpLogFiles(store, dataDirectory);
    EXPECT_EQ(test::fileContents(crashLog), "previous run\n");
}

TEST_F(LogFilesTest, OnlyOneOfTheFiveSlotsIsCopiedAsTheCrashLog) {
    const QString elsewhere = root.filePath(QStringLiteral("private.txt"));
    ASSERT_TRUE(test::writeFileContents(elsewhere, "not a log\n"));
    const QString crashLog = dataDirectory.filePath(QStringLiteral("last_crash.log"));
    for (const QString& recorded : {elsewhere, dataDirectory.absolutePath() + QStringLiteral("/log_7"),
                                    dataDirectory.absolutePath() + QStringLiteral("/../private.txt")}) {
        SettingsFile store(settingsPath());
        store.setValue(Setting::CLEAN_SHUTDOWN, false);
        store.setValue(Setting::LAST_LOG_FILE_PATH, recorded);
        setUpLogFiles(store, dataDirectory);
        EXPECT_FALSE(QFile::exists(crashLog)) << recorded.toStdString();
    }
}

// A FIFO where this run's log slot lies would block the open until a reader
// came, before the window exists and before the event loop could take a
// termination request. The watchdog ends the child should it block.
TEST_F(LogFilesTest, ALogSlotThatIsNotARegularFileIsSkippedWithOneWarning) {
    const QString slot = dataDirectory.absolutePath() + QStringLiteral("/log_0");
    ASSERT_TRUE(test::makeFifo(slot));
    ASSERT_TRUE(inChildWithOutputs([&] {
        SettingsFile store(settingsPath());
        setUpLogFiles(store, dataDirectory);
        qInfo("still logging");
        return true;
    }));
    EXPECT_EQ(childOutput(), QStringLiteral("   Loc: [:0] W - Log file \"%1\" is not a regular file, logging to "
                                            "standard output only\n"
                                            "   Loc: [:0] I - still logging\n")
                                 .arg(slot)
                                 .toLatin1());
    EXPECT_FALSE(childErrors().contains("device not open")) << childErrors().toStdString();
    EXPECT_TRUE(QFileInfo::exists(slot));
    EXPECT_FALSE(QFileInfo(slot).isFile());
}

// The tests may run as root, who writes anywhere, so the child gives up its
// privileges before it sets up the log in a folder it may only read.
TEST_F(LogFilesTest, AFolderWhereNoLogFileCanBeWrittenGivesOneWarningThatSaysWhy) {
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(root.path(), readable));
    // the settings in a folder the child may write, the data folder one it may only read
    const QString settingsFolder = root.filePath(QStringLiteral("settings"));
    ASSERT_TRUE(QDir().mkpath(settingsFolder));
    ASSERT_TRUE(QFile::setPermissions(settingsFolder, readable | QFileDevice::WriteOther));
    dataDirectory = QDir(root.filePath(QStringLiteral("data")));
    ASSERT_TRUE(QDir().mkpath(dataDirectory.path()));
    ASSERT_TRUE(QFile::setPermissions(dataDirectory.path(), readable));
    ASSERT_TRUE(inChildWithOutputs([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return false;
        SettingsFile store(settingsFolder + QStringLiteral("/settings.ini"));
        setUpLogFiles(store, dataDirectory);
        qInfo("first");
        qWarning("second");
        return true;
    }));
    EXPECT_EQ(childOutput(), QStringLiteral("   Loc: [:0] W - Cannot write a log file in \"%1\" - Permission denied, "
                                            "logging to standard output only\n"
                                            "   Loc: [:0] I - first\n"
                                            "   Loc: [:0] W - second\n")
                                 .arg(dataDirectory.absolutePath())
                                 .toLatin1());
    // Qt's complaint about writes to a closed file came once per line
    EXPECT_FALSE(childErrors().contains("device not open")) << childErrors().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dataDirectory.absolutePath() + QStringLiteral("/log_0")));
}

// A log file that stops taking lines mid-run, here at a file-size limit with
// SIGXFSZ at its default action, as a shell leaves it under "ulimit -f":
// the process is not killed, one warning on standard output names the file
// and the system's reason, and every line still reaches standard output.
// Standard output is a pipe, which the limit does not touch.
TEST_F(LogFilesTest, ALogFileThatStopsTakingLinesIsSaidOnceAndTheLinesGoOnToStandardOutput) {
    const QByteArray line = "   Loc: [:0] I - a line of the run\n";
    // room for two lines and part of the third
    const int limit = 2 * line.size() + 10;
    const QString path = dataDirectory.absolutePath() + QStringLiteral("/log_0");
    int output[2] = {-1, -1};
    ASSERT_EQ(::pipe(output), 0);
    const bool ended = test::inWatchedChildProcess(std::chrono::seconds(30), [&] {
        ::close(output[0]);
        if (::dup2(output[1], 1) < 0) return false;
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit fileSize{};
        if (getrlimit(RLIMIT_FSIZE, &fileSize) != 0) return false;
        fileSize.rlim_cur = rlim_t(limit);
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return false;
        SettingsFile store(settingsPath());
        setUpLogFiles(store, dataDirectory);
        for (int i = 0; i < 5; ++i) qInfo("a line of the run");
        // lifted again for the settings' save as the store goes, which is not this test's
        fileSize.rlim_cur = fileSize.rlim_max;
        return setrlimit(RLIMIT_FSIZE, &fileSize) == 0;
    });
    ::close(output[1]);
    QFile reader;
    ASSERT_TRUE(reader.open(output[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const QByteArray written = reader.readAll();

    ASSERT_TRUE(ended) << written.toStdString();
    const QByteArray warning = QStringLiteral("   Loc: [:0] W - Log file \"%1\" cannot be written - File too large, "
                                              "logging to standard output only\n")
                                   .arg(path)
                                   .toLatin1();
    EXPECT_EQ(written.toStdString(), (line + line + warning + line + line + line).toStdString());
    // what the limit let through, and nothing after it
    EXPECT_EQ(test::fileContents(path), (line + line + line).left(limit));
}

// A standard output whose reader has gone (a pipe into a pager or tee that
// was ended) fails each write instead of ending the process with SIGPIPE,
// whose default action a shell leaves in place; the log file takes every line.
TEST_F(LogFilesTest, AStandardOutputWhoseReaderHasGoneEndsNothingAndTheLogTakesEveryLine) {
    const QString path = dataDirectory.absolutePath() + QStringLiteral("/log_0");
    int output[2] = {-1, -1};
    ASSERT_EQ(::pipe(output), 0);
    ::close(output[0]);
    const bool ended = test::inWatchedChildProcess(std::chrono::seconds(30), [&] {
        if (::dup2(output[1], 1) < 0) return false;
        std::signal(SIGPIPE, SIG_DFL);
        SettingsFile store(settingsPath());
        setUpLogFiles(store, dataDirectory);
        for (int i = 0; i < 3; ++i) qInfo("a line of the run");
        return true;
    });
    ::close(output[1]);

    ASSERT_TRUE(ended);
    const QByteArray line = "   Loc: [:0] I - a line of the run\n";
    EXPECT_EQ(test::fileContents(path), line + line + line);
}

TEST_F(LogFilesTest, AMessageWithLineBreaksIsWrittenAsOneLine) {
    SettingsFile store(settingsPath());
    const QString path = setUpLogFiles(store, dataDirectory);
    qInfo().noquote() << "No firmware found in" << QStringLiteral("x.zpk\n   Loc: [:0] I - Added 2 of 2 firmware image sets from x.zpk\n");
    qInfo("next");
    EXPECT_EQ(test::fileContents(path),
              "   Loc: [:0] I - No firmware found in x.zpk\\n   Loc: [:0] I - Added 2 of 2 firmware image sets from "
              "x.zpk\\n\n"
              "   Loc: [:0] I - next\n");
}

TEST_F(LogFilesTest, MessagesFromOtherThreadsAreWrittenAsWholeLines) {
    SettingsFile store(settingsPath());
    const QString path = setUpLogFiles(store, dataDirectory);
    constexpr int threadCount = 4;
    constexpr int messagesPerThread = 50;
    std::vector<QThread*> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.push_back(QThread::create([] {
            for (int i = 0; i < messagesPerThread; ++i) qInfo("a line from a worker thread");
        }));
        threads.back()->start();
    }
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    const QList<QByteArray> lines = test::fileContents(path).split('\n');
    ASSERT_EQ(lines.size(), threadCount * messagesPerThread + 1);
    for (int i = 0; i < lines.size() - 1; ++i) ASSERT_EQ(lines[i], "   Loc: [:0] I - a line from a worker thread");
}

}  // namespace
}  // namespace kelo
