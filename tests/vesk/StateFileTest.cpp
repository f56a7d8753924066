#include "vesk/StateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fixtures/ChildProcess.h"
#include "fixtures/Fifo.h"
#include "fixtures/ScopedPermissionChecks.h"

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

// What a read found, with the system's reason where it could not read: a
// link into a folder the user may not search is unreadable, not missing.
TEST_F(StateFileTest, ReadTellsWhatItFoundAndWhy) {
    store(path, QByteArray("contents\0more", 13));
    store(folder.filePath(QStringLiteral("unreadable")), "x");
    ASSERT_TRUE(QFile::setPermissions(folder.filePath(QStringLiteral("unreadable")), QFileDevice::WriteOwner));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("locked")));
    store(folder.filePath(QStringLiteral("locked/state.json")), "x");
    ASSERT_TRUE(QFile::setPermissions(folder.filePath(QStringLiteral("locked")), QFileDevice::Permissions()));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("locked/state.json")),
                            folder.filePath(QStringLiteral("into-locked"))));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("nothing")), folder.filePath(QStringLiteral("dangling"))));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("circle")), folder.filePath(QStringLiteral("circle"))));
    const struct {
        const char* what;
        QString path;
        StateFileStatus status;
        QString errorString;
    } cases[] = {
        {"nothing of that name", folder.filePath(QStringLiteral("missing")), StateFileStatus::Missing, QString()},
        {"nothing of that name below a file", path + QStringLiteral("/missing"), StateFileStatus::Missing, QString()},
        {"a folder", folder.path(), StateFileStatus::NotRegular, QStringLiteral("Not a regular file")},
        {"a link to nothing", folder.filePath(QStringLiteral("dangling")), StateFileStatus::Unreadable,
         QStringLiteral("Link to nothing")},
        {"a link in a circle", folder.filePath(QStringLiteral("circle")), StateFileStatus::Unreadable,
         QStringLiteral("Too many levels of symbolic links")},
        {"a file that may not be read", folder.filePath(QStringLiteral("unreadable")), StateFileStatus::Unreadable,
         QStringLiteral("Permission denied")},
        {"a link into a folder that may not be searched", folder.filePath(QStringLiteral("into-locked")),
         StateFileStatus::Unreadable, QStringLiteral("Permission denied")},
    };
    {
        const kelo::test::ScopedPermissionChecks checks;
        ASSERT_TRUE(checks.active());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const StateFileContents found = readStateFile(c.path);
            EXPECT_EQ(found.status, c.status);
            EXPECT_EQ(found.errorString, c.errorString);
            EXPECT_TRUE(found.bytes.isEmpty());
        }
        const StateFileContents read = readStateFile(path);
        EXPECT_EQ(read.status, StateFileStatus::Read);
        EXPECT_EQ(read.bytes, QByteArray("contents\0more", 13));
    }
    ASSERT_TRUE(QFile::setPermissions(folder.filePath(QStringLiteral("locked")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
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

// A FIFO and a file take each other's place as fast as renames go while the
// reads run: each read opens the name once and looks at what it opened, so
// it reads the file whole or refuses the FIFO, and never waits on it. The
// watchdog ends the child should a read block.
TEST_F(StateFileTest, AFifoSwappedInAtAnyMomentIsRefusedAndNeverBlocksTheRead) {
    const QByteArray contents = "{\"entries\": []}";
    EXPECT_TRUE(kelo::test::inWatchedChildProcess(std::chrono::seconds(120), [&] {
        const kelo::test::FifoSwapper swapper(path, contents);
        int read = 0;
        int refused = 0;
        for (int round = 0; round < 1000000 && (read < 1000 || refused < 1000); ++round) {
            const StateFileContents found = readStateFile(path);
            if (found.status == StateFileStatus::Read && found.bytes == contents) {
                ++read;
            } else if (found.status == StateFileStatus::NotRegular && found.bytes.isEmpty()) {
                ++refused;
            } else {
                return false;
            }
        }
        return read >= 1000 && refused >= 1000;
    }));
}

// A file too large to be read whole is unreadable, judged before anything is
// read, never an empty one: up to the limit, and far beyond it, past the
// largest QByteArray (where Qt's own reads return nothing without an error).
// The files are sparse: they take next to no space.
TEST_F(StateFileTest, AFileAboveTheLimitIsUnreadableNeverEmpty) {
    const struct {
        const char* what;
        qint64 size;
        StateFileStatus status;
    } cases[] = {
        {"at the limit", maximumStateFileSize, StateFileStatus::Read},
        {"a byte above it", maximumStateFileSize + 1, StateFileStatus::Unreadable},
        {"above the largest QByteArray", qint64(2147483623), StateFileStatus::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store(path, "{}");
        QFile file(path);
        if (!file.resize(c.size)) GTEST_SKIP() << "the file system cannot make a sparse file of " << c.size << " bytes";
        const StateFileContents found = readStateFile(path);
        EXPECT_EQ(found.status, c.status);
        if (c.status == StateFileStatus::Read) {
            EXPECT_EQ(found.bytes.size(), c.size);
            EXPECT_TRUE(found.bytes.startsWith("{}"));
        } else {
            EXPECT_TRUE(found.bytes.isEmpty());
            EXPECT_EQ(found.errorString, QStringLiteral("Larger than 67108864 bytes"));
        }
        EXPECT_EQ(QFileInfo(path).size(), c.size) << "left as it was";
    }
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
