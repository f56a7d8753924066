/*
 * Feeds packages from the test-side package writer, and storage sources that fail on purpose, to
 * ZpkFile::load and checks which exception family and text end each bad load. A package is
 * described as a ZpkTestPackage whose fields a test changes before building the bytes, and
 * loadBytes turns the result into a value that table-driven cases can compare. The layout
 * throughout is a 256-byte main header followed by, for each block, an 88-byte header and its
 * data, so the two-block package is 256 + 88 + 1000 + 88 + 40000 = 41432 bytes.
 */
#include "vesk/zpkv3/ZpkFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <typeinfo>

#include "fixtures/ZpkPackageWriter.h"
#include "vesk/zpkv3/MemoryFileSource.h"

namespace vesk::zpkv3 {
namespace {

using kelo::test::Bytes;
using kelo::test::ZpkPackageWriter;
using kelo::test::ZpkTestPackage;

// Which caught exception family ended a load; it carries no meaning when the load succeeded.
enum class Thrown { RUNTIME, OUT_OF_RANGE, LOGIC };

struct Outcome {
    bool loaded = false;
    Thrown type = Thrown::RUNTIME;
    std::string text;
};

// std::out_of_range derives from std::logic_error, so it has to be caught first or every
// out_of_range would be recorded as LOGIC; exceptions of other types pass through and fail the
// test.
Outcome loadBytes(ZpkFile& file, const Bytes& bytes) {
    try {
        file.load(std::make_unique<MemoryFileSource>(bytes));
        return {true, Thrown::RUNTIME, {}};
    } catch (const std::out_of_range& error) {
        return {false, Thrown::OUT_OF_RANGE, error.what()};
    } catch (const std::logic_error& error) {
        return {false, Thrown::LOGIC, error.what()};
    } catch (const std::runtime_error& error) {
        return {false, Thrown::RUNTIME, error.what()};
    }
}

// Blocks of 1000 and 40000 bytes, the base that each table row and most other tests change.
ZpkTestPackage twoBlocks() {
    ZpkTestPackage package;
    package.blocks.push_back(ZpkPackageWriter::patternBlock("OSL2CPM1", 1000, 1));
    package.blocks.push_back(ZpkPackageWriter::patternBlock("OSL2CRA1", 40000, 2));
    return package;
}

TEST(ZpkFileLoadTest, WellFormedPackageLoads) {
    const ZpkTestPackage package = twoBlocks();
    ZpkFile file;
    const Outcome outcome = loadBytes(file, ZpkPackageWriter::build(package));
    ASSERT_TRUE(outcome.loaded) << outcome.text;
    ASSERT_EQ(file.blockCount(), 2u);
    EXPECT_EQ(file.block(0)->blockId(), BlockId::fromText("OSL2CPM1"));
    EXPECT_EQ(file.block(1)->blockId(), BlockId::fromText("OSL2CRA1"));
    EXPECT_EQ(file.block(1)->dataLength(), 40000u);
    EXPECT_EQ(file.expectedDataLength(), 256u + 88 + 1000 + 88 + 40000);
    Bytes data(40000);
    ASSERT_EQ(file.readBlockData(1, 0, data.data(), 40000), 40000u);
    EXPECT_EQ(data, package.blocks[1].data);
}

// Each row breaks one rule and keeps every rule checked before it, so the
// row proves both the check and its place in the order.
TEST(ZpkFileLoadTest, ChecksInOrder) {
    // Row numbers: the data length rows append one byte, making the file 41433 bytes, so 41434 and
    // 41432 lie one above and one below it; 0x80000000 - 344 makes block 0's data end exactly at 2
    // GiB, while 0xFFFFFFFF added to the 344-byte data start overflows 32 bits; 87 leftover bytes,
    // whether appended or left by a length 87 short of its data, are one byte too few for a block
    // header.
    struct Case {
        const char* name;
        std::function<void(ZpkTestPackage&)> change;
        Thrown type;
        const char* text;
    } cases[] = {
        {"shorter than a main header", [](ZpkTestPackage& p) { p.blocks.clear(); p.truncateTo = 255; },
         Thrown::RUNTIME, "File not large enough to hold main header"},
        {"main header magic", [](ZpkTestPackage& p) { p.magic = "ZPKG"; }, Thrown::RUNTIME,
         "Main Header Magic Number Invalid"},
        {"version", [](ZpkTestPackage& p) { p.version = 2; }, Thrown::RUNTIME,
         "Invalid Main Header ZPK Version number."},
        {"first reserved byte", [](ZpkTestPackage& p) { p.reserved[0] = 1; }, Thrown::RUNTIME,
         "Non-zero data in Main Header reserved space."},
        {"last reserved byte", [](ZpkTestPackage& p) { p.reserved[107] = 0x80; }, Thrown::RUNTIME,
         "Non-zero data in Main Header reserved space."},
        {"stale main header CRC", [](ZpkTestPackage& p) { p.headerCrc = 0x12345678u; }, Thrown::RUNTIME,
         "Main Header CRC Invalid"},
        {"data length with its top bit set", [](ZpkTestPackage& p) { p.dataLength = 0x80000000u; },
         Thrown::OUT_OF_RANGE, "ZPK file too large for this implementation to handle"},
        {"data length above the file", [](ZpkTestPackage& p) { p.appended = {0}; p.dataLength = 256 + 88 * 2 + 41000 + 2; },
         Thrown::RUNTIME, "File length != Main Header data length."},
        {"data length below the file", [](ZpkTestPackage& p) { p.appended = {0}; p.dataLength = 256 + 88 * 2 + 41000; },
         Thrown::RUNTIME, "File length != Main Header data length."},
        {"block header magic", [](ZpkTestPackage& p) { p.blocks[1].magic = "ZPKX"; }, Thrown::RUNTIME,
         "Block Header Magic Invalid"},
        {"block end at 2 GiB", [](ZpkTestPackage& p) { p.blocks[0].dataLength = 0x80000000u - 344; },
         Thrown::OUT_OF_RANGE, "ZPK file block contents too large for this implementation to handle"},
        {"block end past 4 GiB", [](ZpkTestPackage& p) { p.blocks[0].dataLength = 0xFFFFFFFFu; },
         Thrown::OUT_OF_RANGE, "Reported block length exceeds ZPK 32-bit limit"},
        {"more blocks announced", [](ZpkTestPackage& p) { p.blockCount = 3; }, Thrown::RUNTIME,
         "Block count mis-match"},
        {"fewer blocks announced", [](ZpkTestPackage& p) { p.blockCount = 1; }, Thrown::RUNTIME,
         "Block count mis-match"},
        {"trailing bytes too few for a block header",
         [](ZpkTestPackage& p) { p.appended = Bytes(87, 0); }, Thrown::RUNTIME, "Data size mis-match"},
        {"block length shorter than its data",
         [](ZpkTestPackage& p) { p.blocks[1].data.resize(40000 + 87); p.blocks[1].dataLength = 40000; },
         Thrown::RUNTIME, "Data size mis-match"},
        {"stale block header CRC", [](ZpkTestPackage& p) { p.blocks[1].headerCrc = 0; }, Thrown::RUNTIME,
         "Block header CRC invalid."},
        {"stale data CRC of the last block", [](ZpkTestPackage& p) { p.blocks[1].dataCrc = 1; },
         Thrown::RUNTIME, "Block data CRC invalid."},
        {"stale data CRC of the first block", [](ZpkTestPackage& p) { p.blocks[0].dataCrc = 1; },
         Thrown::RUNTIME, "Block data CRC invalid."},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh package, so no change carries over to the next row.
        ZpkTestPackage package = twoBlocks();
        c.change(package);
        ZpkFile file;
        const Outcome outcome = loadBytes(file, ZpkPackageWriter::build(package));
        EXPECT_FALSE(outcome.loaded) << c.name;
        EXPECT_EQ(outcome.type, c.type) << c.name;
        EXPECT_EQ(outcome.text, c.text) << c.name;
    }
}

TEST(ZpkFileLoadTest, NullStorageIsALogicError) {
    ZpkFile file;
    // The inner handler checks the text and rethrows, so EXPECT_THROW still sees the logic_error.
    EXPECT_THROW(
        {
            try {
                file.load(std::unique_ptr<FileSource>());
            } catch (const std::logic_error& error) {
                EXPECT_STREQ(error.what(), "null storage supplied for ZPKv3 loading");
                throw;
            }
        },
        std::logic_error);
}

TEST(ZpkFileLoadTest, EmptyPackageOf256Bytes) {
    ZpkTestPackage package;
    // With no blocks the writer emits only the 256-byte main header, and that alone is a valid
    // package.
    const Bytes bytes = ZpkPackageWriter::build(package);
    ASSERT_EQ(bytes.size(), 256u);
    ZpkFile file;
    const Outcome outcome = loadBytes(file, bytes);
    ASSERT_TRUE(outcome.loaded) << outcome.text;
    EXPECT_EQ(file.blockCount(), 0u);
    EXPECT_EQ(file.expectedDataLength(), 256u);
}

TEST(ZpkFileLoadTest, FileOf343BytesEntersNoBlockScan) {
    // 87 bytes after the main header cannot hold a block header, so even a
    // valid-looking one there is not read.
    for (const std::uint32_t announced : {0u, 1u}) {
        ZpkTestPackage package;
        package.appended = Bytes(87, 0);
        std::copy_n("ZPKB", 4, package.appended.begin());
        package.blockCount = announced;
        const Bytes bytes = ZpkPackageWriter::build(package);
        ASSERT_EQ(bytes.size(), 343u);
        ZpkFile file;
        const Outcome outcome = loadBytes(file, bytes);
        // With one block announced and none found, the count check fails first; with zero
        // announced the count matches and the 87 leftover bytes fail the size check.
        EXPECT_EQ(outcome.text, announced ? "Block count mis-match" : "Data size mis-match");
        EXPECT_EQ(file.blockCount(), 0u);
    }
}

TEST(ZpkFileLoadTest, TrailingMainHeaderBytesAreNotChecked) {
    ZpkTestPackage package = twoBlocks();
    package.trailing.fill(0xA5);
    const Bytes bytes = ZpkPackageWriter::build(package);
    ZpkFile file;
    const Outcome outcome = loadBytes(file, bytes);
    ASSERT_TRUE(outcome.loaded) << outcome.text;
    // Bytes 192..255 of the main header are kept as read and do not stop the load, even though
    // they are all 0xA5.
    EXPECT_EQ(file.mainHeader().data()[192], 0xA5);
    EXPECT_EQ(file.mainHeader().data()[255], 0xA5);
}

TEST(ZpkFileLoadTest, BlockReachingPastTheEndStopsTheScan) {
    // Block 0 holds 100 bytes but claims 5000, reaching past the end of a 444-byte file;
    // announcing 2 blocks fails the count check, announcing 1 fails the size check.
    for (const std::uint32_t announced : {1u, 2u}) {
        ZpkTestPackage package;
        package.blocks.push_back(ZpkPackageWriter::patternBlock("OSL2CPM1", 100));
        package.blocks[0].dataLength = 5000;
        package.blockCount = announced;
        ZpkFile file;
        const Outcome outcome = loadBytes(file, ZpkPackageWriter::build(package));
        EXPECT_EQ(outcome.text, announced == 2 ? "Block count mis-match" : "Data size mis-match");
    }
}

TEST(ZpkFileLoadTest, EveryTruncationIsRefused) {
    // A file cut anywhere no longer matches its own data length; the main
    // header's data length field is cut with it so that the refusal must come
    // from the lengths, not only from a stale header CRC.
    const Bytes whole = ZpkPackageWriter::build(twoBlocks());
    // Steps of one byte through the first 600, which covers every cut in the main header and in
    // the first block header, then steps of 997 through the block data.
    for (std::size_t length = 0; length < whole.size(); length += (length < 600 ? 1 : 997)) {
        ZpkTestPackage package = twoBlocks();
        package.truncateTo = length;
        package.dataLength = std::uint32_t(length);
        ZpkFile file;
        const Outcome outcome = loadBytes(file, ZpkPackageWriter::build(package));
        EXPECT_FALSE(outcome.loaded) << "cut at " << length;
    }
}

// Storage that fails in one way once an operation reaches a given file
// position; before it, it is a plain memory source.
class FailingSource : public MemoryFileSource {
public:
    // Each fault acts only on operations that reach at_; everything before that position behaves
    // as MemoryFileSource.
    enum class Fault {
        SHORT_READ,      // a read delivers only the bytes before the position
        READ_OF_MINUS_1, // a read reports 0xFFFFFFFF, a device's -1 passed on as a count
        READ_THROWS,     // a read throws, as QFileSource does on a device error
        WRONG_POSITION,  // tell reports one byte further than the truth
        SEEK_FAILS,      // a seek to the position or beyond throws
        SKIP_FAILS,      // a skip that ends there or beyond throws
    };
    FailingSource(Bytes bytes, Fault fault, std::int64_t at) : MemoryFileSource(std::move(bytes)), fault_(fault), at_(at) {}

    void skip(std::int64_t count) override {
        // Fails only when the skip would end at or past at_, measured from the true position.
        if (fault_ == Fault::SKIP_FAILS && MemoryFileSource::tell() + count >= at_) {
            throw std::runtime_error("Failed to seek forward");
        }
        MemoryFileSource::skip(count);
    }
    void seek(std::int64_t position) override {
        if (fault_ == Fault::SEEK_FAILS && position >= at_) throw std::runtime_error("Failed to seek to exact position");
        MemoryFileSource::seek(position);
    }
    std::int64_t tell() override {
        const std::int64_t position = MemoryFileSource::tell();
        // Only positions at or beyond at_ are reported one byte too far, so the wrong value
        // appears only once reading has reached it.
        return fault_ == Fault::WRONG_POSITION && position >= at_ ? position + 1 : position;
    }
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override {
        const std::int64_t position = MemoryFileSource::tell();
        // A read ending at or before at_ is untouched; past it, SHORT_READ delivers only the bytes
        // up to at_, or none if the read already starts past it.
        if (position + length <= at_) return MemoryFileSource::read(buffer, length);
        switch (fault_) {
        case Fault::SHORT_READ:
            return MemoryFileSource::read(buffer, std::uint32_t(std::max<std::int64_t>(0, at_ - position)));
        case Fault::READ_OF_MINUS_1:
            return 0xFFFFFFFFu;
        case Fault::READ_THROWS:
            throw std::runtime_error("Failed to read");
        default:
            // WRONG_POSITION, SEEK_FAILS and SKIP_FAILS leave reads unchanged.
            return MemoryFileSource::read(buffer, length);
        }
    }

private:
    Fault fault_;
    std::int64_t at_;
};

// The storage's failures, wherever they strike, end the load with the text
// of the check they break or the storage's own text; none lets the load read
// past a buffer. The package: main header 0..255, block 0 header 256..343 and
// data 344..1343, block 1 header 1344..1431 and data 1432..41431.
TEST(ZpkFileLoadTest, StorageFailuresGiveTheirTexts) {
    using Fault = FailingSource::Fault;
    // Positions in the rows: 100 is inside the main header, 256 is just after it, 1400 is inside
    // block 1's header, 1000 is inside block 0's data, 344 is where that data starts, and 20000 is
    // inside block 1's data. A count of 0xFFFFFFFF gives the header texts while headers are read
    // but "Failed to read" during block data.
    struct Case {
        const char* name;
        Fault fault;
        std::int64_t at;
        const char* text;
    } cases[] = {
        {"main header read short", Fault::SHORT_READ, 100, "Failed to read enough data for the main header"},
        {"main header read as -1", Fault::READ_OF_MINUS_1, 100, "Failed to read enough data for the main header"},
        {"main header read fails", Fault::READ_THROWS, 100, "Failed to read"},
        {"wrong position after the main header", Fault::WRONG_POSITION, 256, "Failed to read in main header."},
        {"block header read short", Fault::SHORT_READ, 1400, "Failed to read enough data for a block header"},
        {"block header read as -1", Fault::READ_OF_MINUS_1, 1400, "Failed to read enough data for a block header"},
        {"skip over block data fails", Fault::SKIP_FAILS, 1000, "Failed to seek forward"},
        {"seek to block data fails", Fault::SEEK_FAILS, 344, "Failed to seek to exact position"},
        {"seek into the second block fails", Fault::SEEK_FAILS, 20000, "Failed to seek to exact position"},
        {"block data read short", Fault::SHORT_READ, 20000, "Block data size invalid."},
        {"block data read as -1", Fault::READ_OF_MINUS_1, 20000, "Failed to read"},
        {"block data read fails", Fault::READ_THROWS, 20000, "Failed to read"},
    };
    for (const auto& c : cases) {
        ZpkFile file;
        try {
            file.load(std::make_unique<FailingSource>(ZpkPackageWriter::build(twoBlocks()), c.fault, c.at));
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.text) << c.name;
        }
    }
}

// Storage that reports a size without holding the bytes, for sizes no test
// should allocate.
class HugeSource : public FileSource {
public:
    explicit HugeSource(std::int64_t size) : size_(size) {}
    std::int64_t size() override { return size_; }
    void skip(std::int64_t count) override { position_ += count; }
    void seek(std::int64_t position) override { position_ = position; }
    std::int64_t tell() override { return position_; }
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override {
        // Zeros never form a valid magic, so any read would end the load with a header error; the
        // test requires that no read happens at all.
        std::fill_n(buffer, length, 0);  // never a valid header
        position_ += length;
        reads_ += 1;
        return length;
    }
    int reads_ = 0;

private:
    std::int64_t size_;
    std::int64_t position_ = 0;
};

TEST(ZpkFileLoadTest, FilesOf2GiBOrMoreAreRefusedBeforeAnyRead) {
    // 4 GiB + 300 would look like a 300-byte file through a 32-bit size.
    for (const std::int64_t size : {std::int64_t(0x80000000), std::int64_t(0x10000012C)}) {
        auto source = std::make_unique<HugeSource>(size);
        HugeSource* seen = source.get();
        ZpkFile file;
        try {
            file.load(std::move(source));
            ADD_FAILURE() << "loaded a file of " << size << " bytes";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "ZPK file too large for this implementation to handle");
        }
        EXPECT_EQ(seen->reads_, 0);
    }
}

TEST(ZpkFileLoadTest, SecondLoadReplacesBlocks) {
    ZpkFile file;
    ASSERT_TRUE(loadBytes(file, ZpkPackageWriter::build(twoBlocks())).loaded);
    // The block handle from the first load is kept alive, yet after the second load indexOf and
    // read on it both throw, so a replaced block can't reach the new file's data.
    const auto old = file.block(0);
    ZpkTestPackage one;
    one.blocks.push_back(ZpkPackageWriter::patternBlock("OSL2CRN1", 64));
    ASSERT_TRUE(loadBytes(file, ZpkPackageWriter::build(one)).loaded);
    EXPECT_EQ(file.blockCount(), 1u);
    EXPECT_THROW(file.indexOf(old.get()), std::runtime_error);
    std::uint8_t byte = 0;
    EXPECT_THROW(old->read(0, &byte, 1), std::runtime_error);
}

}  // namespace
}  // namespace vesk::zpkv3
