/*
 * Tests ZpkFile against packages that ZpkPackageWriter builds in memory or writes into a temporary
 * folder. The in-memory tests check block ids, bounds on block reads, lookups by index and by
 * object, raw data sources, and blocks that outlive their file. The on-disk tests check both path
 * loaders, the three file sources reading alike, refused paths, and saves. The save tests include
 * a save over the loaded file and saves that fail part way. Most tests build their package from
 * threeBlocks(), whose second block is the one with enough data for offsets near its end.
 */
#include "vesk/zpkv3/ZpkFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

#include "fixtures/ChildProcess.h"
#include "fixtures/Fifo.h"
#include "fixtures/ZpkPackageWriter.h"
#include "vesk/zpkv3/BlockKinds.h"
#include "vesk/zpkv3/MemoryFileSource.h"
#include "vesk/zpkv3/QFileSource.h"
#include "vesk/zpkv3/RawBlockDataSource.h"
#include "vesk/zpkv3/StdIfstreamSource.h"

namespace vesk::zpkv3 {
namespace {

using kelo::test::Bytes;
using kelo::test::ZpkPackageWriter;
using kelo::test::ZpkTestPackage;

// Blocks of 300, 5000 and 0 bytes, so index 1 serves the end-of-block cases and index 2 the empty
// one.
ZpkTestPackage threeBlocks() {
    ZpkTestPackage package;
    package.blocks.push_back(ZpkPackageWriter::patternBlock("OSL2CPM1", 300, 1));
    package.blocks.push_back(ZpkPackageWriter::patternBlock("OSL2CRA1", 5000, 2));
    package.blocks.push_back(ZpkPackageWriter::patternBlock("OSL2CRN1", 0, 3));
    return package;
}

// Storage that counts what the file does with it after loading.
class CountingSource : public MemoryFileSource {
public:
    using MemoryFileSource::MemoryFileSource;
    // Each call is counted before it is passed on, so a test can snapshot the counts and compare
    // them after later reads.
    void seek(std::int64_t position) override {
        ++seeks;
        MemoryFileSource::seek(position);
    }
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override {
        ++reads;
        return MemoryFileSource::read(buffer, length);
    }
    int seeks = 0;
    int reads = 0;
};

// The value check fixes how the eight bytes pack into one integer, so less-than on values agrees
// with bytewise order of the texts.
TEST(ZpkFileTest, BlockIdsCompareAsOneValueInBytewiseOrder) {
    EXPECT_EQ(BlockId::fromText("OSL2CRA1").text(), "OSL2CRA1");
    const std::uint8_t bytes[] = {'O', 'S', 'L', '2', 'C', 'P', 'M', '2'};
    EXPECT_EQ(BlockId::fromBytes(bytes), CONTROL_POD_MODEL_2_BLOCK);
    EXPECT_NE(CONTROL_POD_MODEL_1_BLOCK, CONTROL_POD_MODEL_2_BLOCK);
    EXPECT_LT(CONTROL_POD_MODEL_1_BLOCK, CONTROL_POD_MODEL_2_BLOCK);
    EXPECT_LT(TALVIK_CPUAPP_BLOCK, TALVIK_CPUNET_BLOCK);
    EXPECT_EQ(CONTROL_POD_MODEL_1_BLOCK.value(), 0x4F534C3243504D31u);
}

TEST(ZpkFileTest, ReadBlockDataClampsToTheBlock) {
    const ZpkTestPackage package = threeBlocks();
    auto storage = std::make_unique<CountingSource>(ZpkPackageWriter::build(package));
    // Taken before the move, because the unique_ptr is empty afterwards.
    CountingSource* counting = storage.get();
    ZpkFile file;
    file.load(std::move(storage));
    const Bytes& data = package.blocks[1].data;
    // Filled with 0xEE so that any byte written past the returned count shows.
    Bytes buffer(6000, 0xEE);

    // Block 1 holds 5000 bytes, so from offset 4990 only 5000 - 4990 = 10 can come, whatever
    // length is asked.
    EXPECT_EQ(file.readBlockData(1, 4990, buffer.data(), 100), 10u) << "runs past the end";
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 10), Bytes(data.end() - 10, data.end()));
    EXPECT_EQ(buffer[10], 0xEE) << "nothing of the next block";
    EXPECT_EQ(file.readBlockData(1, 4999, buffer.data(), 0xFFFFFFFFu), 1u) << "a huge length";
    EXPECT_EQ(buffer[0], data[4999]);
    EXPECT_EQ(file.readBlockData(1, 5000, buffer.data(), 10), 0u) << "offset at the end";

    // Snapshot taken after the reads that touch storage; the next two reads must return 0 without
    // seeking or reading.
    const int seeks = counting->seeks;
    const int reads = counting->reads;
    EXPECT_EQ(file.readBlockData(1, 5001, buffer.data(), 10), 0u) << "offset past the end";
    // Offset plus length would wrap in 32 bits here, and the result must still be 0.
    EXPECT_EQ(file.readBlockData(1, 0xFFFFFFFFu, buffer.data(), 0xFFFFFFFFu), 0u);
    EXPECT_EQ(counting->seeks, seeks) << "storage untouched";
    EXPECT_EQ(counting->reads, reads) << "storage untouched";

    EXPECT_EQ(file.readBlockData(0, 0, buffer.data(), 6000), 300u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 300), package.blocks[0].data);
    // A 0-byte block yields 0 even with room for 6000.
    EXPECT_EQ(file.readBlockData(2, 0, buffer.data(), 6000), 0u) << "empty block";
}

// With three blocks, 2 is the last valid index and 3 must throw rather than read past the list.
TEST(ZpkFileTest, IndexAtTheBlockCountIsOutOfRange) {
    ZpkFile file;
    file.load(std::make_unique<MemoryFileSource>(ZpkPackageWriter::build(threeBlocks())));
    std::uint8_t byte = 0;
    EXPECT_THROW(file.block(3), std::out_of_range);
    EXPECT_THROW(file.readBlockData(3, 0, &byte, 1), std::out_of_range);
    EXPECT_NO_THROW(file.block(2));
}

// A default-constructed file has no storage, so a read throws instead of returning 0.
TEST(ZpkFileTest, ReadWithoutStorage) {
    ZpkFile file;
    std::uint8_t byte = 0;
    try {
        file.readBlockData(0, 0, &byte, 1);
        ADD_FAILURE() << "read without storage";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot read raw blocks because there is no file storage");
    }
}

// Both files come from the same bytes, so only an identity comparison can tell their blocks apart.
TEST(ZpkFileTest, IndexOfFindsTheObjectNotEqualContent) {
    const Bytes bytes = ZpkPackageWriter::build(threeBlocks());
    ZpkFile file;
    ZpkFile twin;
    file.load(std::make_unique<MemoryFileSource>(bytes));
    twin.load(std::make_unique<MemoryFileSource>(bytes));
    EXPECT_EQ(file.indexOf(file.block(1).get()), 1u);
    try {
        file.indexOf(twin.block(1).get());
        ADD_FAILURE() << "found a block of another file";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Block not in file.");
    }
}

// The block's own source and a RawBlockDataSource over the same block must behave alike.
TEST(ZpkFileTest, RawSourceReadsTheStoredBytesInPieces) {
    const ZpkTestPackage package = threeBlocks();
    ZpkFile file;
    file.load(std::make_unique<MemoryFileSource>(ZpkPackageWriter::build(package)));
    for (const auto& source : {file.block(1)->source(),
                               std::shared_ptr<ZpkBlock::DataSource>(
                                   std::make_shared<RawBlockDataSource>(file.block(1)))}) {
        Bytes collected;
        // 777 does not divide 5000: six full pieces make 4662, and the seventh brings the last
        // 338.
        std::uint8_t piece[777];
        source->reset();
        while (!source->atEnd()) {
            const std::uint32_t count = source->read(piece, sizeof piece);
            // A read before atEnd that returns nothing would loop forever, so every such read must
            // return something.
            ASSERT_GT(count, 0u);
            collected.insert(collected.end(), piece, piece + count);
        }
        EXPECT_EQ(source->read(piece, sizeof piece), 0u);
        EXPECT_EQ(collected, package.blocks[1].data);
        // Once everything is read, no bytes are left to hint at.
        EXPECT_EQ(source->readSizeHint(), 0u);
        source->reset();
        EXPECT_FALSE(source->atEnd());
    }
    // A source over no block is at its end from the start and reads nothing.
    RawBlockDataSource empty{std::shared_ptr<ZpkBlock>()};
    std::uint8_t byte = 0;
    EXPECT_TRUE(empty.atEnd());
    EXPECT_EQ(empty.read(&byte, 1), 0u);
}

// The block is kept beyond the file's scope; its reads must fail with the no-storage text.
TEST(ZpkFileTest, BlockOutlivingItsFileThrowsInsteadOfReadingFreedStorage) {
    std::shared_ptr<ZpkBlock> block;
    std::weak_ptr<ZpkBlock::DataSource> ownSource;
    {
        ZpkFile file;
        file.load(std::make_unique<MemoryFileSource>(ZpkPackageWriter::build(threeBlocks())));
        block = file.block(1);
        ownSource = block->source();
    }
    std::uint8_t buffer[16];
    try {
        block->read(0, buffer, sizeof buffer);
        ADD_FAILURE() << "read a block of a destroyed file";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot read raw blocks because there is no file storage");
    }
    // The block's own source fails the same way.
    EXPECT_THROW(block->source()->read(buffer, sizeof buffer), std::runtime_error);
    // The block and its own source do not keep each other alive.
    block.reset();
    EXPECT_TRUE(ownSource.expired());
}

class ZpkFileOnDiskTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return directory_.filePath(name); }
    // Returns empty when the file cannot be opened, so a missing file compares as empty contents.
    static Bytes contents(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = file.readAll();
        return Bytes(bytes.begin(), bytes.end());
    }

    // The folder and everything in it go away with the fixture.
    QTemporaryDir directory_;
};

TEST_F(ZpkFileOnDiskTest, LoadsThroughBothPathLoaders) {
    const QString package = path("package.zpk");
    ZpkPackageWriter::writeFile(threeBlocks(), package);
    ZpkFile viaQFile;
    viaQFile.load(package);
    EXPECT_EQ(viaQFile.blockCount(), 3u);
    ZpkFile viaStream;
    // The stream loader reports success by its return value; the QFile loader's return is not
    // checked.
    EXPECT_TRUE(viaStream.load(package.toStdString()));
    EXPECT_EQ(viaStream.blockCount(), 3u);
}

// The file sources leave out a seek to where they already stand; whatever
// mix of reads, seeks and skips comes, they deliver what the bytes in memory
// deliver.
TEST_F(ZpkFileOnDiskTest, FileSourcesReadWhatMemoryReads) {
    Bytes bytes(5000);
    // Bytes cycle through index * 13 + 5 mod 256, e.g. index 20 gives 265, stored as 9.
    for (std::size_t index = 0; index < bytes.size(); ++index) bytes[index] = std::uint8_t(index * 13 + 5);
    const QString file = path("bytes.bin");
    ZpkPackageWriter::writeFile(bytes, file);

    // After each read the low byte of tell() is appended too, so positions must match as well as
    // data.
    const auto script = [](FileSource& source) {
        Bytes seen;
        std::uint8_t buffer[64];
        const auto read = [&](std::uint32_t length) {
            const std::uint32_t count = source.read(buffer, length);
            seen.insert(seen.end(), buffer, buffer + count);
            seen.push_back(std::uint8_t(source.tell()));
        };
        read(32);
        source.seek(32);  // where it stands
        read(32);
        source.seek(10);  // back
        read(7);
        source.skip(100);
        // The skip from 17 by 100 ends at 117, so this seek again lands where the source already
        // stands.
        source.seek(117);  // where the skip ended
        read(32);
        source.seek(149);
        read(64);
        source.seek(4990);
        // From 4990, 10 bytes reach exactly 5000, the file size.
        read(10);  // up to the end exactly
        source.seek(0);
        read(1);
        return seen;
    };
    MemoryFileSource memory(bytes);
    const Bytes expected = script(memory);
    QFileSource viaQFile(file);
    ASSERT_TRUE(viaQFile.open());
    EXPECT_EQ(script(viaQFile), expected);
    StdIfstreamSource viaStream(file.toStdString());
    ASSERT_TRUE(viaStream.isOpen());
    EXPECT_EQ(script(viaStream), expected);
}

// The text a load of path throws, through the QFile loader or the stream loader.
std::string loadFailure(const QString& path, bool throughStream) {
    ZpkFile file;
    try {
        if (throughStream) {
            file.load(path.toStdString());
        } else {
            file.load(path);
        }
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    // Returned whenever no runtime_error was thrown, whatever load returned.
    return "loaded";
}

// A missing file gets a different text from each loader; a folder gets the same text from both.
TEST_F(ZpkFileOnDiskTest, PathLoaderFailures) {
    EXPECT_EQ(loadFailure(path("missing.zpk"), false), "File does not exist");
    EXPECT_EQ(loadFailure(path("missing.zpk"), true), "Could not open file");
    EXPECT_EQ(loadFailure(directory_.path(), false), "File is not a regular file");
    EXPECT_EQ(loadFailure(directory_.path(), true), "File is not a regular file");
}

// Opening a FIFO for reading blocks until something writes to it; both
// loaders refuse it without opening it. The watchdog ends the child should
// a load block.
TEST_F(ZpkFileOnDiskTest, AFifoIsRefusedWithoutBeingOpened) {
    const QString fifo = path("pipe.zpk");
    ASSERT_TRUE(kelo::test::makeFifo(fifo));
    // The child runs both loads; the test passes only when both report the not-regular-file text
    // within 30 seconds.
    EXPECT_TRUE(kelo::test::inWatchedChildProcess(std::chrono::seconds(30), [&] {
        return loadFailure(fifo, false) == "File is not a regular file" &&
               loadFailure(fifo, true) == "File is not a regular file";
    }));
}

TEST_F(ZpkFileOnDiskTest, SaveWritesTheSamePackageWithFreshCrcs) {
    ZpkTestPackage package = threeBlocks();
    package.trailing.fill(0x3C);
    const Bytes original = ZpkPackageWriter::build(package);
    ZpkFile file;
    file.load(std::make_unique<MemoryFileSource>(original));
    // The copy must equal the writer's build byte for byte, CRC fields included.
    ASSERT_TRUE(file.save(path("copy.zpk").toStdString()));
    EXPECT_EQ(contents(path("copy.zpk")), original);

    // A file never loaded saves as the empty package: no producer text.
    ZpkTestPackage emptyPackage;
    emptyPackage.producer.clear();
    ZpkFile empty;
    ASSERT_TRUE(empty.save(path("empty.zpk").toStdString()));
    EXPECT_EQ(contents(path("empty.zpk")), ZpkPackageWriter::build(emptyPackage));
}

// The storage the file reads from is the file being replaced.
TEST_F(ZpkFileOnDiskTest, SavingOverTheLoadedFileKeepsItReadable) {
    const QString package = path("package.zpk");
    const Bytes original = ZpkPackageWriter::build(threeBlocks());
    ZpkPackageWriter::writeFile(original, package);
    ZpkFile file;
    file.load(package);
    ASSERT_TRUE(file.save(package.toStdString()));
    EXPECT_EQ(contents(package), original);
    // The open storage still reads the blocks it was loaded with.
    Bytes buffer(5000);
    // All 5000 bytes of block 1 must still come back after the save.
    EXPECT_EQ(file.readBlockData(1, 0, buffer.data(), 5000), 5000u);
    EXPECT_EQ(buffer, threeBlocks().blocks[1].data);
}

TEST_F(ZpkFileOnDiskTest, SaveThatCannotWriteReportsFalseAndLeavesNoFile) {
    ZpkFile file;
    file.load(std::make_unique<MemoryFileSource>(ZpkPackageWriter::build(threeBlocks())));
    // Neither a missing folder nor a folder as the target can be written.
    EXPECT_FALSE(file.save(path("no/such/folder/copy.zpk").toStdString()));
    EXPECT_FALSE(file.save(directory_.path().toStdString())) << "a folder";
    // QDir::Hidden also counts names that begin with a dot.
    EXPECT_TRUE(QDir(directory_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "no temporary file left behind";
}

// A disk that fills up while the package is written (a file-size limit in a
// child process stands in for it): the save fails and the package it would
// have replaced stays byte for byte, with nothing else left in the folder.
TEST_F(ZpkFileOnDiskTest, SaveOnAFullDiskKeepsTheOldPackage) {
    const QString target = path("package.zpk");
    const Bytes old = ZpkPackageWriter::build(threeBlocks());
    ZpkPackageWriter::writeFile(old, target);
    ZpkTestPackage larger;
    larger.blocks.push_back(ZpkPackageWriter::patternBlock("OSL2CPM1", 30000, 4));
    const Bytes replacement = ZpkPackageWriter::build(larger);
    // The old package holds over 5300 bytes of block data, so a limit of old size + 1000 lies
    // below twice the old size and thus below the replacement.
    ASSERT_GT(replacement.size(), 2 * old.size());

    EXPECT_TRUE(kelo::test::inChildProcess([&] {
        // If the limit cannot be set, the child reports failure instead of passing without the
        // limit.
        if (!kelo::test::limitFileSize(std::int64_t(old.size()) + 1000)) return false;
        ZpkFile file;
        file.load(std::make_unique<MemoryFileSource>(replacement));
        return !file.save(target.toStdString());
    }));
    EXPECT_EQ(contents(target), old);
    // The only file left is the package itself.
    EXPECT_EQ(QDir(directory_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"package.zpk"});
}

}  // namespace
}  // namespace vesk::zpkv3
