#include "vesk/AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fixtures/ChildProcess.h"

namespace vesk {
namespace {

class AtomicFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("state.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    }
    QByteArray contents() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    QStringList entries() const {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder;
    QString path;
    const QByteArray old = "old contents";
};

TEST_F(AtomicFileWriterTest, ACommitReplacesTheFileAndLeavesNothingElse) {
    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.open());
    EXPECT_TRUE(writer.write("new ", 4));
    EXPECT_EQ(contents(), old);  // nothing shows before the commit
    EXPECT_TRUE(writer.write(QByteArray("contents")));
    EXPECT_TRUE(writer.commit());
    EXPECT_EQ(contents(), QByteArray("new contents"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("state.json")});
}

TEST_F(AtomicFileWriterTest, ACancelledWriteLeavesTheOldFile) {
    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.open());
    writer.write(QByteArray("half"));
    writer.cancel();
    EXPECT_EQ(contents(), old);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("state.json")});
}

TEST_F(AtomicFileWriterTest, AFolderThatIsMissingFailsAtTheOpen) {
    AtomicFileWriter writer(folder.filePath(QStringLiteral("missing/state.json")));
    EXPECT_FALSE(writer.open());
    EXPECT_EQ(writer.failure(), AtomicFileWriter::Failure::Open);
    EXPECT_FALSE(writer.errorString().isEmpty());
    EXPECT_FALSE(writer.write(QByteArray("x")));
    EXPECT_FALSE(writer.commit());
}

// A write that only fails when the buffer is flushed (here a file-size limit
// standing in for a full disk) must not put a cut-short file in place.
TEST_F(AtomicFileWriterTest, AWriteThatFailsAtTheFlushKeepsTheOldFile) {
    const QByteArray longer(4000, 'x');
    EXPECT_TRUE(kelo::test::inChildProcess([&] {
        if (!kelo::test::limitFileSize(1000)) return false;
        AtomicFileWriter writer(path);
        const bool written = writer.open() && writer.write(longer);  // still in the buffer
        return written && !writer.commit() && writer.failure() == AtomicFileWriter::Failure::Write &&
               !writeFileAtomically(path, longer);
    }));
    EXPECT_EQ(contents(), old);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("state.json")});
}

}  // namespace
}  // namespace vesk
