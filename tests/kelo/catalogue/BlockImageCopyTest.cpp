#include "kelo/catalogue/BlockImageCopy.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/MemoryDataSource.h"
#include "tests/kelo/catalogue/ExtractionPackages.h"

namespace kelo {
namespace {

// An output that takes `capacity` bytes and then no more, like a disk that
// fills up: the write that crosses the limit is short, later ones take nothing.
class FillingDevice : public QIODevice {
public:
    explicit FillingDevice(qint64 capacity) : capacity_(capacity) { open(QIODevice::WriteOnly); }

    QByteArray written;
    int writes = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        ++writes;
        const qint64 room = capacity_ - written.size();
        if (room <= 0) return -1;
        const qint64 taken = std::min(room, length);
        written.append(data, int(taken));
        return taken;
    }

private:
    qint64 capacity_;
};

TEST(BlockImageCopyTest, CopiesEverythingInPiecesOfAtMost4096Bytes) {
    const test::Bytes image = test::imageOf(10000, 2);
    test::MemoryDataSource source(image);
    FillingDevice output(1 << 20);

    EXPECT_EQ(copyBlockImage(source, output), BlockImageCopy::COPIED);
    EXPECT_EQ(output.written, test::bytesOf(image));
    EXPECT_EQ(output.writes, 3);  // 4096 + 4096 + 1808
    EXPECT_EQ(source.resets, 1);
    EXPECT_EQ(source.closes, 1);
}

TEST(BlockImageCopyTest, ShortReadsStillGiveTheWholeImage) {
    const test::Bytes image = test::imageOf(1000, 3);
    test::MemoryDataSource source(image);
    source.maxPerRead = 33;
    FillingDevice output(1 << 20);

    EXPECT_EQ(copyBlockImage(source, output), BlockImageCopy::COPIED);
    EXPECT_EQ(output.written, test::bytesOf(image));
}

TEST(BlockImageCopyTest, AWriteThatTakesLessThanWasReadIsAFailure) {
    struct Case {
        const char* name;
        qint64 capacity;
    } cases[] = {
        {"full before the first write", 0},
        {"first write short", 100},
        {"full exactly after the first piece", 4096},
        {"last write short", 9999},
    };
    for (const Case& c : cases) {
        test::MemoryDataSource source(test::imageOf(10000, 4));
        FillingDevice output(c.capacity);
        EXPECT_EQ(copyBlockImage(source, output), BlockImageCopy::WRITE_FAILED) << c.name;
        EXPECT_EQ(source.closes, 0) << c.name;
    }
}

// A source that gives nothing and yet is not at its end must end the copy,
// not keep it reading for ever.
TEST(BlockImageCopyTest, AnEmptyReadBeforeTheEndIsAFailure) {
    test::MemoryDataSource source(test::imageOf(10000, 5));
    source.maxPerRead = 4096;
    source.neverAtEnd = true;
    FillingDevice output(1 << 20);

    EXPECT_EQ(copyBlockImage(source, output), BlockImageCopy::SOURCE_ENDED_EARLY);
    EXPECT_EQ(source.reads, 4);  // three pieces, then the empty read
    EXPECT_EQ(output.written.size(), 10000);
}

TEST(BlockImageCopyTest, EmptySourceCopiesNothing) {
    test::MemoryDataSource source({});
    FillingDevice output(0);
    EXPECT_EQ(copyBlockImage(source, output), BlockImageCopy::COPIED);
    EXPECT_EQ(output.writes, 0);
}

}  // namespace
}  // namespace kelo
