/*
 * Tests SkipHeaderDataSource, which on each reset consumes a fixed number of leading bytes from an
 * inner data source and then passes the rest through. It uses the MemoryDataSource fixture, which
 * counts resets, closes and reads and can be set to deliver few bytes per read, empty reads, or
 * never report its end. The last two tests cover readFully, which stops at the requested length,
 * at the end of the source, or after too many empty reads.
 */
#include "vesk/zpkv3/SkipHeaderDataSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "fixtures/DataSourceReading.h"
#include "fixtures/MemoryDataSource.h"
#include "vesk/zpkv3/ReadFully.h"

namespace vesk::zpkv3 {
namespace {

using kelo::test::MemoryDataSource;

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const char* text) {
    return Bytes(text, text + std::strlen(text));
}

// Seventeen bytes: the six-byte "HEADER" and then the eleven bytes the tests expect to remain.
const Bytes plain = bytesOf("HEADERimage bytes");

Bytes readAll(ZpkBlock::DataSource& source) {
    return kelo::test::readToEnd(source, 4);
}

// Each reset is forwarded to the inner source and restarts it, so the header has to be skipped
// again after every reset; two resets give an inner count of two.
TEST(SkipHeaderDataSourceTest, HidesTheHeaderOnEveryReset) {
    auto inner = std::make_shared<MemoryDataSource>(plain);
    SkipHeaderDataSource source(6, inner);
    source.reset();
    EXPECT_EQ(readAll(source), bytesOf("image bytes"));
    source.reset();
    EXPECT_EQ(readAll(source), bytesOf("image bytes"));
    EXPECT_EQ(inner->resets, 2);
    source.close();
    EXPECT_EQ(inner->closes, 1);
}

TEST(SkipHeaderDataSourceTest, HeaderLengthZeroSkipsNothing) {
    SkipHeaderDataSource source(0, std::make_shared<MemoryDataSource>(plain));
    source.reset();
    EXPECT_EQ(readAll(source), plain);
}

// The header is one byte longer than all 17 bytes, so the skip runs out of data and reset throws.
TEST(SkipHeaderDataSourceTest, DataShorterThanTheHeaderFailsTheReset) {
    SkipHeaderDataSource source(std::int32_t(plain.size()) + 1, std::make_shared<MemoryDataSource>(plain));
    try {
        source.reset();
        FAIL() << "reset succeeded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Insufficient data to skip metadata header.");
    }
}

TEST(SkipHeaderDataSourceTest, HeaderExactlyAsLongAsTheDataLeavesNothing) {
    SkipHeaderDataSource source(std::int32_t(plain.size()), std::make_shared<MemoryDataSource>(plain));
    source.reset();
    EXPECT_TRUE(source.atEnd());
    EXPECT_EQ(readAll(source), Bytes());
}

// The inner source returns four empty reads and then one byte per read; the skip still consumes
// exactly six bytes, within the four empty reads readFully tolerates below.
TEST(SkipHeaderDataSourceTest, HeaderArrivingByteByByteIsStillSkipped) {
    auto inner = std::make_shared<MemoryDataSource>(plain);
    inner->maxPerRead = 1;
    inner->emptyReadsLeft = 4;
    SkipHeaderDataSource source(6, inner);
    source.reset();
    EXPECT_EQ(readAll(source), bytesOf("image bytes"));
}

TEST(SkipHeaderDataSourceTest, NegativeHeaderLengthIsRefused) {
    // Refused even with a null inner source, so the length is checked before the inner source
    // matters.
    EXPECT_THROW(SkipHeaderDataSource(-1, std::make_shared<MemoryDataSource>(plain)),
                 std::invalid_argument);
    EXPECT_THROW(SkipHeaderDataSource(INT32_MIN, nullptr), std::invalid_argument);
}

TEST(SkipHeaderDataSourceTest, WithoutInnerSourceItIsEmpty) {
    // With no inner source, reset doesn't throw even though the header length is 21, and every
    // read reports empty.
    SkipHeaderDataSource source(21, nullptr);
    source.reset();
    source.close();
    std::uint8_t byte = 0;
    EXPECT_EQ(source.read(&byte, 1), 0u);
    EXPECT_EQ(source.readSizeHint(), 0u);
    EXPECT_TRUE(source.atEnd());
}

TEST(SkipHeaderDataSourceTest, SizeHintIsTheInnerOne) {
    auto inner = std::make_shared<MemoryDataSource>(plain);
    inner->sizeHint = 4096;
    // The hint is passed through unchanged, not reduced by the six header bytes.
    EXPECT_EQ(SkipHeaderDataSource(6, inner).readSizeHint(), 4096u);
}

TEST(ReadFullyTest, StopsAtLengthEndOrTooManyEmptyReads) {
    struct Case {
        const char* name;
        std::uint32_t length;
        std::uint32_t maxPerRead;
        int emptyReads;
        bool neverAtEnd;
        std::uint32_t obtained;
        int reads;
    } cases[] = {
        {"length 0 reads nothing", 0, 100, 0, false, 0, 0},
        {"all in one read", 10, 100, 0, false, 10, 1},
        {"in parts", 10, 3, 0, false, 10, 4},
        {"stops at the end", 100, 100, 0, false, 17, 2},
        {"four empty reads are waited out", 10, 100, 4, false, 10, 5},
        {"the fifth empty read gives up", 10, 100, 5, false, 0, 5},
        {"empty reads count only while not at the end", 100, 100, 0, true, 17, 6},
    };
    // Traced on 17 bytes: length 10 at 3 per read takes 3+3+3+1, four reads; length 100 gets 17
    // and the next read finds the end, two reads; five empty reads end the call with nothing on
    // the fifth; when the end is never reported, the 17 bytes are followed by five empty reads,
    // six reads in all.
    for (const auto& c : cases) {
        auto source = std::make_shared<MemoryDataSource>(plain);
        source->maxPerRead = c.maxPerRead;
        source->emptyReadsLeft = c.emptyReads;
        source->neverAtEnd = c.neverAtEnd;
        std::uint8_t buffer[100];
        std::shared_ptr<ZpkBlock::DataSource> asSource = source;
        EXPECT_EQ(readFully(asSource, buffer, c.length, defaultMaxEmptyReads), c.obtained) << c.name;
        EXPECT_EQ(source->reads, c.reads) << c.name;
    }
}

TEST(ReadFullyTest, EmptySourceObtainsNothing) {
    std::uint8_t buffer[4];
    // A null source yields zero.
    EXPECT_EQ(readFully(nullptr, buffer, 4, defaultMaxEmptyReads), 0u);
}

}  // namespace
}  // namespace vesk::zpkv3
