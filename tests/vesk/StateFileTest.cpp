#include "vesk/StateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fixtures/ChildProcess.h"
#include "fixtures/Fifo.h"

namespace vesk {
namespace {

class StateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("state.json"));
    }
    void store(const QString& name, const QByteArray& bytes) const {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir folder;
    QString path;
};

TEST_F(StateFileTest, ReadTellsWhatItFound) {
    EXPECT_EQ(readStateFile(path).status, StateFileStatus::Missing);

    store(path, QByteArray("contents\0more", 13));
    const StateFileContents read = readStateFile(path);
    EXPECT_EQ(read.status, StateFileStatus::Read);
    EXPECT_EQ(read.bytes, QByteArray("contents\0more", 13));

    EXPECT_EQ(readStateFile(folder.path()).status, StateFileStatus::NotRegular);
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("nothing")), folder.filePath(QStringLiteral("dangling"))));
    EXPECT_EQ(readStateFile(folder.filePath(QStringLiteral("dangling"))).status, StateFileStatus::Unreadable);
}

// The watchdog ends the child should the read open the FIFO and block.
TEST_F(StateFileTest, AFifoIsNotRegularAndIsMovedAsideWithoutBeingOpened) {
    ASSERT_TRUE(kelo::test::makeFifo(path));
    ASSERT_TRUE(kelo::test::inWatchedChildProcess(std::chrono::seconds(30), [&] {
        return readStateFile(path).status == StateFileStatus::NotRegular &&
               keepUnusableStateFile(path) == path + QStringLiteral(".bak");
    }));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".bak")));
}

// Taken names, a dangling link among them, are skipped; none is overwritten.
TEST_F(StateFileTest, KeepingTakesTheFirstFreeBackupName) {
    store(path + QStringLiteral(".bak"), "first");
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("nothing")), path + QStringLiteral(".1.bak")));
    store(path, "unusable");

    EXPECT_EQ(keepUnusableStateFile(path), path + QStringLiteral(".2.bak"));
    EXPECT_FALSE(QFileInfo::exists(path));
    QFile kept(path + QStringLiteral(".2.bak"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("unusable"));
    QFile first(path + QStringLiteral(".bak"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("first"));

    EXPECT_EQ(keepUnusableStateFile(path), QString()) << "nothing left to keep";
}

TEST_F(StateFileTest, KeepingGivesUpWhenEveryNameIsTaken) {
    store(path, "unusable");
    store(path + QStringLiteral(".bak"), "");
    for (int number = 1; number < 100; ++number) {
        store(path + QStringLiteral(".%1.bak").arg(number), "");
    }
    EXPECT_EQ(keepUnusableStateFile(path), QString());
    EXPECT_TRUE(QFileInfo(path).isFile());
}

}  // namespace
}  // namespace vesk
