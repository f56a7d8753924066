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

// The check sees every byte written, flushed, by a name of the temporary
// file's own; what it finds fault with never replaces the file.
TEST_F(AtomicFileWriterTest, ACheckSeesTheWrittenContentsAndOneThatFindsFaultKeepsTheOldFile) {
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted);
        QByteArray seen;
        const auto check = [&](int descriptor) {
            QFile written(QStringLiteral("/proc/self/fd/%1").arg(descriptor));
            if (written.open(QIODevice::ReadOnly)) seen = written.readAll();
            return accepted ? QString() : QStringLiteral("not as it should be");
        };
        AtomicFileWriter writer(path);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write(QByteArray("new contents")));
        EXPECT_EQ(writer.checkContents(check), accepted);
        EXPECT_EQ(seen, QByteArray("new contents"));
        EXPECT_EQ(writer.commit(), accepted);
        EXPECT_EQ(contents(), accepted ? QByteArray("new contents") : old);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("state.json")});
        if (!accepted) {
            EXPECT_EQ(writer.failure(), AtomicFileWriter::Failure::Check);
            EXPECT_EQ(writer.errorString(), QStringLiteral("not as it should be"));
        }
    }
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

// A run killed while writing leaves the writer's temporary file beside the
// target (where it cannot be made unnamed); the next write of that target
// removes it. Files of other names, and anything that is not a regular
// file, stay.
TEST_F(AtomicFileWriterTest, LeftoversOfAKilledRunGoWhenTheTargetIsNextWritten) {
    const QStringList leftovers{QStringLiteral("state.json.tEEFkw"), QStringLiteral("state.json.ABCDEF")};
    const QStringList others{
        QStringLiteral("state.json.bak"),      QStringLiteral("state.json.1.bak"),
        QStringLiteral("state.json.tEEFk"),    QStringLiteral("state.json.tEEFkwx"),
        QStringLiteral("state.json.tEE4kw"),   QStringLiteral("state.jsonXtEEFkw"),
        QStringLiteral("other.json.tEEFkw"),   QStringLiteral("xstate.json.tEEFkw"),
    };
    for (const QString& name : leftovers + others) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("state.json.folder")));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("state.json.bak")),
                            folder.filePath(QStringLiteral("state.json.linked"))));

    EXPECT_TRUE(writeFileAtomically(path, "new"));

    QStringList expected = others;
    expected << QStringLiteral("state.json") << QStringLiteral("state.json.folder")
             << QStringLiteral("state.json.linked");
    expected.sort();
    QStringList remaining = entries();
    remaining.sort();
    EXPECT_EQ(remaining, expected);
    EXPECT_EQ(contents(), QByteArray("new"));
}

// A target that is a link (a state file kept in another folder): the writer
// writes beside the file the link leads to, so a killed run's leftovers lie
// there, named after that file. The next write removes them there too, and
// the link stays a link to the new contents.
TEST_F(AtomicFileWriterTest, LeftoversBesideTheFileALinkLeadsToGoToo) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString real = elsewhere.filePath(QStringLiteral("kept.json"));
    ASSERT_TRUE(QFile::rename(path, real));
    ASSERT_TRUE(QFile::link(real, path));
    for (const char* name : {"kept.json.tEEFkw", "kept.json.tEEFk", "state.json.ABCDEF"}) {
        QFile file(elsewhere.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    EXPECT_TRUE(writeFileAtomically(path, "new"));

    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("kept.json"), QStringLiteral("kept.json.tEEFk"),
                           QStringLiteral("state.json.ABCDEF")}));
    EXPECT_EQ(QFile::symLinkTarget(path), real);
    EXPECT_EQ(contents(), QByteArray("new"));
}

}  // namespace
}  // namespace vesk
