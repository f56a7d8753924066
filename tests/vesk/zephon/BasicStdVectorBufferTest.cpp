/*
 * Tests StdVectorBuffer's write protocol: reserve hands out zeroed space behind the held bytes,
 * commit turns up to that much of it into held bytes, and consume drops bytes from the front.
 * Misuse, such as consuming or committing too much, is reported through the notifier and clamped
 * rather than thrown, and RecordingNotifier counts those reports. Free space is capped at
 * 2147483647 bytes, the largest signed 32-bit value.
 */
#include "vesk/zephon/BasicStdVectorBuffer.h"

#include <cstring>

#include <gtest/gtest.h>

#include "fixtures/RecordingNotifier.h"

namespace vesk::zephon {
namespace {

using kelo::test::RecordingNotifier;

// A failed ASSERT inside this void helper returns from the helper only; the calling test goes on
// with the failure recorded.
void append(Buffer& buffer, Notifier& notifier, const char* bytes) {
    const auto length = static_cast<std::uint32_t>(std::strlen(bytes));
    std::uint8_t* space = buffer.reserve(notifier, length);
    ASSERT_NE(space, nullptr);
    std::memcpy(space, bytes, length);
    buffer.commit(notifier, length);
}

std::string held(const Buffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

TEST(BasicStdVectorBufferTest, EmptyBufferMayHoldTheLargestSignedSize) {
    StdVectorBuffer buffer;
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.freeSpace(), 2147483647u);
}

TEST(BasicStdVectorBufferTest, ReserveCommitConsumeKeepBytesInOrder) {
    RecordingNotifier notifier;
    StdVectorBuffer buffer;
    append(buffer, notifier, "hello ");
    append(buffer, notifier, "world");
    EXPECT_EQ(held(buffer), "hello world");
    // Eleven bytes are held ("hello " plus "world"), so the free space shrinks by 11.
    EXPECT_EQ(buffer.freeSpace(), 2147483647u - 11);

    buffer.consume(notifier, 6);
    EXPECT_EQ(held(buffer), "world");
    append(buffer, notifier, "!");
    EXPECT_EQ(held(buffer), "world!");
    EXPECT_TRUE(notifier.reports().empty());
}

TEST(BasicStdVectorBufferTest, ReservedSpaceIsZeroAndNotHeldUntilCommitted) {
    RecordingNotifier notifier;
    StdVectorBuffer buffer;
    std::uint8_t* space = buffer.reserve(notifier, 8);
    ASSERT_NE(space, nullptr);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(space[i], 0) << i;
    }
    space[0] = 'x';
    EXPECT_EQ(buffer.size(), 0u);

    // an uncommitted reservation may be reserved again and still holds what was written
    space = buffer.reserve(notifier, 4);
    EXPECT_EQ(space[0], 'x');
    buffer.commit(notifier, 1);
    EXPECT_EQ(held(buffer), "x");
}

// Consuming while a reservation is outstanding keeps the reserved bytes just behind what remains:
// "abc" less 2 leaves "c", and committing "de" then gives "cde".
TEST(BasicStdVectorBufferTest, ConsumeKeepsTheReservedTailBehindTheHeldBytes) {
    RecordingNotifier notifier;
    StdVectorBuffer buffer;
    append(buffer, notifier, "abc");
    std::uint8_t* space = buffer.reserve(notifier, 2);
    space[0] = 'd';
    space[1] = 'e';
    buffer.consume(notifier, 2);
    buffer.commit(notifier, 2);
    EXPECT_EQ(held(buffer), "cde");
    EXPECT_TRUE(notifier.reports().empty());
}

TEST(BasicStdVectorBufferTest, ConsumingMoreThanHeldIsReportedAndEmptiesTheBuffer) {
    RecordingNotifier notifier;
    StdVectorBuffer buffer;
    append(buffer, notifier, "abc");
    // Asking for 5 of 3 held bytes empties the buffer and adds exactly one report.
    buffer.consume(notifier, 5);
    EXPECT_EQ(buffer.size(), 0u);
    ASSERT_EQ(notifier.reports().size(), 1u);
    EXPECT_EQ(notifier.errors(0, 2), 1);
}

TEST(BasicStdVectorBufferTest, CommittingMoreThanReservedIsReportedAndHoldsOnlyTheReservation) {
    RecordingNotifier notifier;
    StdVectorBuffer buffer;
    std::uint8_t* space = buffer.reserve(notifier, 4);
    std::memcpy(space, "wxyz", 4);
    // Only the 4 reserved bytes become held; the other 6 asked for are reported and ignored.
    buffer.commit(notifier, 10);
    EXPECT_EQ(held(buffer), "wxyz");
    ASSERT_EQ(notifier.reports().size(), 1u);
    EXPECT_EQ(notifier.errors(0, 0), 1);

    // the clamped buffer is consistent: the next write goes on after it
    append(buffer, notifier, "!");
    EXPECT_EQ(held(buffer), "wxyz!");
}

TEST(BasicStdVectorBufferTest, CommitWithoutAnyReservationIsReported) {
    RecordingNotifier notifier;
    StdVectorBuffer buffer;
    buffer.commit(notifier, 1);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(notifier.errors(0, 0), 1);
}

// Clearing drops the outstanding reservation as well as the held bytes, so a later commit counts
// as committing more than was reserved.
TEST(BasicStdVectorBufferTest, ClearDropsHeldAndReservedBytes) {
    RecordingNotifier notifier;
    StdVectorBuffer buffer;
    append(buffer, notifier, "abc");
    buffer.reserve(notifier, 10);
    buffer.clear();
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.freeSpace(), 2147483647u);
    // the old reservation is gone: committing now is more than reserved
    buffer.commit(notifier, 1);
    EXPECT_EQ(notifier.errors(0, 0), 1);
}

TEST(BasicStdVectorBufferTest, ReservationBeyondTheFreeSpaceIsRefused) {
    RecordingNotifier notifier;
    StdVectorBuffer buffer;
    append(buffer, notifier, "a");
    // With one byte held, the free space is 2147483646, so a request for 2147483647 is refused,
    // and 0xFFFFFFFF is refused too; neither changes the held bytes.
    EXPECT_EQ(buffer.reserve(notifier, 2147483647u), nullptr);
    EXPECT_EQ(buffer.reserve(notifier, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(held(buffer), "a");
}

}  // namespace
}  // namespace vesk::zephon
