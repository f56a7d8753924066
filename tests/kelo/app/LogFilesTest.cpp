#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

#include "kelo/app/LogFiles.h"

namespace kelo {
namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

class LogFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        dataDirectory = QDir(root.path());
    }
    void TearDown() override { qInstallMessageHandler(nullptr); }

    QSettings settings() const {
        return QSettings(root.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    }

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
    QSettings store = settings();
    const QString path = setUpLogFiles(store, dataDirectory);

    EXPECT_EQ(path, dataDirectory.absolutePath() + QStringLiteral("/log_0"));
    EXPECT_EQ(store.value(QStringLiteral("log_file_number")).toInt(), 0);
    EXPECT_EQ(store.value(QStringLiteral("last_log_file_path")).toString(), path);
    qDebug() << "dropped";
    qWarning("Failed to load translations for \"xx\" - Were translations generated?");
    EXPECT_EQ(contents(path), "   Loc: [:0] W - Failed to load translations for \"xx\" - Were translations generated?\n");
    EXPECT_FALSE(QFile::exists(dataDirectory.filePath(QStringLiteral("last_crash.log"))));
}

TEST_F(LogFilesTest, AnUncleanEndKeepsThePreviousLogOnce) {
    const QString previous = dataDirectory.absolutePath() + QStringLiteral("/log_2");
    ASSERT_TRUE(writeFile(previous, "previous run\n"));
    const QString crashLog = dataDirectory.filePath(QStringLiteral("last_crash.log"));
    {
        QSettings store = settings();
        store.setValue(QStringLiteral("clean_shutdown"), false);
        store.setValue(QStringLiteral("log_file_number"), 2);
        store.setValue(QStringLiteral("last_log_file_path"), previous);
        EXPECT_EQ(setUpLogFiles(store, dataDirectory), dataDirectory.absolutePath() + QStringLiteral("/log_3"));
    }
    EXPECT_EQ(contents(crashLog), "previous run\n");

    // a second unclean end does not replace the first copy
    ASSERT_TRUE(writeFile(previous, "another run\n"));
    QSettings store = settings();
    store.setValue(QStringLiteral("last_log_file_path"), previous);
    setUpLogFiles(store, dataDirectory);
    EXPECT_EQ(contents(crashLog), "previous run\n");
}

TEST_F(LogFilesTest, OnlyOneOfTheFiveSlotsIsCopiedAsTheCrashLog) {
    const QString elsewhere = root.filePath(QStringLiteral("private.txt"));
    ASSERT_TRUE(writeFile(elsewhere, "not a log\n"));
    const QString crashLog = dataDirectory.filePath(QStringLiteral("last_crash.log"));
    for (const QString& recorded : {elsewhere, dataDirectory.absolutePath() + QStringLiteral("/log_7"),
                                    dataDirectory.absolutePath() + QStringLiteral("/../private.txt")}) {
        QSettings store = settings();
        store.setValue(QStringLiteral("clean_shutdown"), false);
        store.setValue(QStringLiteral("last_log_file_path"), recorded);
        setUpLogFiles(store, dataDirectory);
        EXPECT_FALSE(QFile::exists(crashLog)) << recorded.toStdString();
    }
}

TEST_F(LogFilesTest, MessagesFromOtherThreadsAreWrittenAsWholeLines) {
    QSettings store = settings();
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
    const QList<QByteArray> lines = contents(path).split('\n');
    ASSERT_EQ(lines.size(), threadCount * messagesPerThread + 1);
    for (int i = 0; i < lines.size() - 1; ++i) ASSERT_EQ(lines[i], "   Loc: [:0] I - a line from a worker thread");
}

}  // namespace
}  // namespace kelo
