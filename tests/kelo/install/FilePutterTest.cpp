// The file putter against a scripted device end (ControlCentrePeer): the
// packets it sends, how it follows the offsets the device answers, and how
// each kind of trouble ends.

#include "kelo/install/FilePutter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "fixtures/ControlCentrePeer.h"
#include "fixtures/LogCapture.h"

namespace kelo {
namespace {

using test::ControlCentrePeer;
using Bytes = std::vector<std::uint8_t>;
using vesk::quorvel::FileId;

constexpr std::uint16_t FILE_PUT = 78;
constexpr std::int64_t LONG_TIMEOUT = 60000;  // a time-out here would be a fault of the test
// Long enough for a scripted answer to arrive first, short enough that the
// silent cases end soon.
constexpr std::int64_t SHORT_TIMEOUT = 50;

// The RESPONSE body the device gives: file id, its offset, no data.
Bytes offsetAnswer(std::uint32_t offset, std::uint16_t fileId = 11000) {
    return {static_cast<std::uint8_t>(fileId >> 8),
            static_cast<std::uint8_t>(fileId & 0xFF),
            static_cast<std::uint8_t>(offset >> 24),
            static_cast<std::uint8_t>(offset >> 16),
            static_cast<std::uint8_t>(offset >> 8),
            static_cast<std::uint8_t>(offset),
            0,
            0};
}

ControlCentrePeer::Reply answerAt(std::uint32_t offset, std::uint16_t fileId = 11000) {
    return ControlCentrePeer::Reply::response(offsetAnswer(offset, fileId));
}

// A file of `size` bytes whose byte at i is (i * 7 + 3) mod 256.
Bytes content(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t index = 0; index < size; ++index) bytes[index] = static_cast<std::uint8_t>(index * 7 + 3);
    return bytes;
}

// What the putter sent, read from the message bytes.
struct Sent {
    std::uint8_t header;  // kind << 6 | service
    std::uint32_t offset;
    std::size_t length;
};

std::uint32_t readU32(const Bytes& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// The offsets of the SETs a peer received, in order, and how many GETs.
std::vector<std::uint32_t> setOffsetsAt(const ControlCentrePeer& peer) {
    std::vector<std::uint32_t> offsets;
    for (const auto& message : peer.received()) {
        if (message.commandId == FILE_PUT && message.bytes[0] == 0x42) offsets.push_back(readU32(message.bytes, 5));
    }
    return offsets;
}
int queriesAt(const ControlCentrePeer& peer) {
    int count = 0;
    for (const auto& message : peer.received()) count += message.commandId == FILE_PUT && message.bytes[0] == 0x02;
    return count;
}

class FilePutterTest : public ::testing::Test {
protected:
    FilePutterTest() { EXPECT_TRUE(folder_.isValid()); }

    QString writeFile(const Bytes& bytes, const QString& name = "image.bin") {
        const QString path = folder_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    void makePutter(int attempts = 3, std::int64_t firstTimeout = LONG_TIMEOUT,
                    std::int64_t retryTimeout = LONG_TIMEOUT) {
        putter_ = std::make_unique<FilePutter>(centre_, FilePutter::CHUNK_SIZE, attempts, firstTimeout, retryTimeout);
    }

    void start(const QString& path, FileId fileId = FileId::CONTROL_POD_FIRMWARE) {
        if (!putter_) makePutter();
        putter_->start([this] { ++completions_; },
                       [this](FilePutter::Percent percent) { progress_.push_back(percent.value()); },
                       [this] { ++failures_; }, path, fileId);
    }

    bool ended() const { return completions_ + failures_ > 0; }
    bool runToEnd() { return peer_.runUntil([this] { return ended(); }); }

    std::vector<Sent> sent() const {
        std::vector<Sent> packets;
        for (const auto& message : peer_.received()) {
            if (message.commandId != FILE_PUT) continue;
            const Bytes& bytes = message.bytes;
            if (bytes[0] == 0x02) {  // a GET: header, id, file id
                packets.push_back({bytes[0], 0, 0});
                continue;
            }
            packets.push_back({bytes[0], readU32(bytes, 5), static_cast<std::size_t>((bytes[9] << 8) | bytes[10])});
        }
        return packets;
    }
    // The offsets of the SETs, in order.
    std::vector<std::uint32_t> setOffsets() const {
        std::vector<std::uint32_t> offsets;
        for (const Sent& packet : sent()) {
            if (packet.header == 0x42) offsets.push_back(packet.offset);
        }
        return offsets;
    }
    int queries() const {
        int count = 0;
        for (const Sent& packet : sent()) count += packet.header == 0x02;
        return count;
    }

    QTemporaryDir folder_;
    test::LogCapture log_;
    std::shared_ptr<vesk::zephon::ControlCentre> centre_ = std::make_shared<vesk::zephon::ControlCentre>();
    ControlCentrePeer peer_{centre_};
    std::unique_ptr<FilePutter> putter_;
    int completions_ = 0;
    int failures_ = 0;
    std::vector<int> progress_;
};

TEST_F(FilePutterTest, FileLeavesInChunksThenOneEmptyPacketWithTheWireBytes) {
    const Bytes file = content(2500);
    peer_.answer(FILE_PUT, answerAt(1024));
    peer_.answer(FILE_PUT, answerAt(2048));
    peer_.answer(FILE_PUT, answerAt(2500));
    peer_.answer(FILE_PUT, answerAt(2500));
    start(writeFile(file));
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(completions_, 1);
    EXPECT_EQ(failures_, 0);
    ASSERT_EQ(peer_.received().size(), 4u);
    const auto& messages = peer_.received();
    // SET of service 2, command 78, file id 11000, offset 0, 1024 data bytes
    const Bytes head = {0x42, 0x00, 0x4E, 0x2A, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};
    EXPECT_EQ(Bytes(messages[0].bytes.begin(), messages[0].bytes.begin() + 11), head);
    EXPECT_EQ(Bytes(messages[0].bytes.begin() + 11, messages[0].bytes.end()),
              Bytes(file.begin(), file.begin() + 1024));
    // offset 1024, the next 1024 bytes
    EXPECT_EQ(Bytes(messages[1].bytes.begin() + 5, messages[1].bytes.begin() + 11),
              (Bytes{0x00, 0x00, 0x04, 0x00, 0x04, 0x00}));
    EXPECT_EQ(Bytes(messages[1].bytes.begin() + 11, messages[1].bytes.end()),
              Bytes(file.begin() + 1024, file.begin() + 2048));
    // offset 2048, the last 452 bytes
    EXPECT_EQ(Bytes(messages[2].bytes.begin() + 5, messages[2].bytes.begin() + 11),
              (Bytes{0x00, 0x00, 0x08, 0x00, 0x01, 0xC4}));
    EXPECT_EQ(Bytes(messages[2].bytes.begin() + 11, messages[2].bytes.end()), Bytes(file.begin() + 2048, file.end()));
    // the end of the file: offset 2500, no data
    EXPECT_EQ(messages[3].bytes, (Bytes{0x42, 0x00, 0x4E, 0x2A, 0xF8, 0x00, 0x00, 0x09, 0xC4, 0x00, 0x00}));
    // 1024, 2048 and 2500 of 2500 confirmed, then the end answered with the size
    EXPECT_EQ(progress_, (std::vector<int>{40, 81, 100, 100}));
}

TEST_F(FilePutterTest, TheAnswerToTheEndOfFileDecidesWhetherThePutCompletes) {
    struct Case {
        const char* name;
        std::size_t size;
        std::uint32_t endAnswer;
        std::vector<std::uint32_t> offsets;
        std::vector<int> progress;
        bool completes;
    } cases[] = {
        {"exactly one chunk, end answered with the size", 1024, 1024, {0, 1024}, {100, 100}, true},
        {"exactly one chunk, end answered with 0", 1024, 0, {0, 1024}, {100}, true},
        {"empty file answered with 0", 0, 0, {0}, {}, true},
        {"empty file answered with anything else", 0, 5, {0}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        progress_.clear();
        completions_ = failures_ = 0;
        auto centre = std::make_shared<vesk::zephon::ControlCentre>();
        ControlCentrePeer peer(centre);
        FilePutter putter(centre, FilePutter::CHUNK_SIZE, 3, LONG_TIMEOUT, LONG_TIMEOUT);
        if (c.size > 0) peer.answer(FILE_PUT, answerAt(static_cast<std::uint32_t>(c.size)));
        peer.answer(FILE_PUT, answerAt(c.endAnswer));
        putter.start([this] { ++completions_; },
                     [this](FilePutter::Percent percent) { progress_.push_back(percent.value()); },
                     [this] { ++failures_; }, writeFile(content(c.size), QString("file%1").arg(c.size)),
                     FileId::CONTROL_POD_FIRMWARE);
        ASSERT_TRUE(peer.runUntil([this] { return ended(); }));
        std::vector<std::uint32_t> offsets;
        for (const auto& message : peer.received()) offsets.push_back(readU32(message.bytes, 5));
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(progress_, c.progress);
        EXPECT_EQ(completions_, c.completes ? 1 : 0);
        EXPECT_EQ(failures_, c.completes ? 0 : 1);
        EXPECT_FALSE(putter.isBusy());
    }
}

TEST_F(FilePutterTest, AnswerBehindIsResentFromTheDeviceOffset) {
    peer_.answer(FILE_PUT, answerAt(1024));
    peer_.answer(FILE_PUT, answerAt(512));  // to the chunk at 1024
    peer_.answer(FILE_PUT, answerAt(1536));
    peer_.answer(FILE_PUT, answerAt(2560));
    peer_.answer(FILE_PUT, answerAt(3000));
    peer_.answer(FILE_PUT, answerAt(3000));
    start(writeFile(content(3000)));
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(completions_, 1);
    EXPECT_EQ(setOffsets(), (std::vector<std::uint32_t>{0, 1024, 512, 1536, 2560, 3000}));
    EXPECT_EQ(log_.count("Resending chunk at 512 instead of 2048"), 1);
}

TEST_F(FilePutterTest, FourthAnswerBehindInARowFails) {
    peer_.answer(FILE_PUT, answerAt(1024));
    for (int behind = 0; behind < 4; ++behind) peer_.answer(FILE_PUT, answerAt(512));
    start(writeFile(content(4096)));
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(failures_, 1);
    EXPECT_EQ(completions_, 0);
    EXPECT_EQ(setOffsets(), (std::vector<std::uint32_t>{0, 1024, 512, 512, 512}));
    EXPECT_EQ(log_.count("Resending chunk at 512 instead of 2048"), 1);
    EXPECT_EQ(log_.count("Resending chunk at 512 instead of 1536"), 2);
    EXPECT_EQ(log_.count("Exceeded retransmissions of packet at 512"), 1);
}

// Answers behind spread over the file are each followed by a confirmed
// chunk, so they never add up to a failure.
TEST_F(FilePutterTest, ConfirmedChunkStartsTheResendCountAgain) {
    std::uint32_t confirmed = 0;
    for (int chunk = 0; chunk < 6; ++chunk) {
        for (int behind = 0; behind < 3; ++behind) peer_.answer(FILE_PUT, answerAt(confirmed));
        confirmed += 1024;
        peer_.answer(FILE_PUT, answerAt(confirmed));
    }
    peer_.answer(FILE_PUT, answerAt(confirmed));
    start(writeFile(content(6 * 1024)));
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(completions_, 1);
    EXPECT_EQ(setOffsets().size(), 6u * 4u + 1u);
}

// A device that takes a chunk and then moves its offset back, over and over,
// confirms the same offsets again without ever getting further: that is no
// progress, and the resends add up until the transfer fails.
TEST_F(FilePutterTest, DeviceThatKeepsGoingBackCannotKeepTheTransferGoing) {
    constexpr int REPEATS = 40;  // far more rewinds than the putter may follow
    using Reply = ControlCentrePeer::Reply;
    struct Case {
        const char* name;
        std::vector<Reply> start;  // the answers before the first step back
        std::vector<Reply> cycle;  // one step back and the chunks taken again
        std::vector<std::uint32_t> offsets;
        int queries;
        const char* logged;
    } cases[] = {
        {"the answer to the next chunk goes back",
         {answerAt(1024)},
         {answerAt(0), answerAt(1024)},
         {0, 1024, 0, 1024, 0, 1024, 0, 1024},
         0,
         "Exceeded retransmissions of packet at 0"},
        {"the offset query after a lost chunk goes back",
         {answerAt(1024), answerAt(2048)},
         {Reply::silence(), answerAt(0), answerAt(1024), answerAt(2048)},
         {0, 1024, 2048, 0, 1024, 2048, 0, 1024, 2048, 0, 1024, 2048},
         4,
         "Exceeded retransmissions of packet at 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        completions_ = failures_ = 0;
        auto centre = std::make_shared<vesk::zephon::ControlCentre>();
        ControlCentrePeer peer(centre);
        FilePutter putter(centre, FilePutter::CHUNK_SIZE, 1, SHORT_TIMEOUT, SHORT_TIMEOUT);
        for (const Reply& reply : c.start) peer.answer(FILE_PUT, reply);
        for (int repeat = 0; repeat < REPEATS; ++repeat) {
            for (const Reply& reply : c.cycle) peer.answer(FILE_PUT, reply);
        }
        putter.start([this] { ++completions_; }, [](FilePutter::Percent) {}, [this] { ++failures_; },
                     writeFile(content(4096), "rewinding.bin"), FileId::CONTROL_POD_FIRMWARE);
        ASSERT_TRUE(peer.runUntil([this] { return ended(); }));

        EXPECT_EQ(failures_, 1);
        EXPECT_EQ(completions_, 0);
        EXPECT_FALSE(putter.isBusy());
        EXPECT_EQ(setOffsetsAt(peer), c.offsets);
        EXPECT_EQ(queriesAt(peer), c.queries);
        EXPECT_EQ(log_.count(c.logged), 1);
    }
}

TEST_F(FilePutterTest, AnswerAheadFails) {
    peer_.answer(FILE_PUT, answerAt(1024));
    peer_.answer(FILE_PUT, answerAt(3000));
    start(writeFile(content(4096)));
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(failures_, 1);
    EXPECT_EQ(setOffsets(), (std::vector<std::uint32_t>{0, 1024}));
    EXPECT_EQ(log_.count("File offset mismatch 3000 instead of 2048"), 1);
    EXPECT_EQ(progress_, (std::vector<int>{25}));
}

TEST_F(FilePutterTest, EveryFailedExchangeIsFollowedByAnOffsetQueryUntilTheFifth) {
    makePutter(1, SHORT_TIMEOUT, SHORT_TIMEOUT);
    peer_.answer(FILE_PUT, ControlCentrePeer::Reply::silence());  // SET at 0
    for (int query = 0; query < 4; ++query) {
        peer_.answer(FILE_PUT, answerAt(0));                          // the query
        peer_.answer(FILE_PUT, ControlCentrePeer::Reply::silence());  // the SET at 0 again
    }
    start(writeFile(content(2048)));
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(failures_, 1);
    EXPECT_EQ(queries(), 4);
    EXPECT_EQ(setOffsets(), (std::vector<std::uint32_t>{0, 0, 0, 0, 0}));
    // a query, not a resend, follows each of the first four
    const std::vector<Sent> packets = sent();
    ASSERT_EQ(packets.size(), 9u);
    for (std::size_t index = 0; index < packets.size(); ++index) {
        EXPECT_EQ(packets[index].header, index % 2 == 0 ? 0x42 : 0x02) << index;
    }
    EXPECT_FALSE(log_.contains("Failed to recheck file offset in device"));
}

TEST_F(FilePutterTest, OffsetQueryDecidesWhereSendingResumes) {
    struct Case {
        const char* name;
        std::uint32_t queryAnswer;
        std::vector<std::uint32_t> offsets;
        bool completes;
    } cases[] = {
        {"behind", 1024, {0, 1024, 1024, 2048}, true},
        {"the whole file held", 2048, {0, 1024, 2048}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        completions_ = failures_ = 0;
        auto centre = std::make_shared<vesk::zephon::ControlCentre>();
        ControlCentrePeer peer(centre);
        FilePutter putter(centre, FilePutter::CHUNK_SIZE, 1, SHORT_TIMEOUT, SHORT_TIMEOUT);
        peer.answer(FILE_PUT, answerAt(1024));
        peer.answer(FILE_PUT, ControlCentrePeer::Reply::silence());  // the chunk at 1024
        peer.answer(FILE_PUT, answerAt(c.queryAnswer));
        peer.answerAlways(FILE_PUT, answerAt(2048));
        putter.start([this] { ++completions_; }, [](FilePutter::Percent) {}, [this] { ++failures_; },
                     writeFile(content(2048), "resume.bin"), FileId::CONTROL_POD_FIRMWARE);
        ASSERT_TRUE(peer.runUntil([this] { return ended(); }));
        EXPECT_EQ(setOffsetsAt(peer), c.offsets);
        EXPECT_EQ(completions_, c.completes ? 1 : 0);
    }
}

// The device claims more than the file holds: following it would send empty
// packets for ever.
TEST_F(FilePutterTest, OffsetBeyondTheFileIsAMismatchNotAnEndlessResend) {
    makePutter(1, SHORT_TIMEOUT, SHORT_TIMEOUT);
    peer_.answer(FILE_PUT, ControlCentrePeer::Reply::silence());
    peer_.answer(FILE_PUT, answerAt(5000));  // the query
    peer_.answerAlways(FILE_PUT, answerAt(5000));
    start(writeFile(content(2048)));
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(failures_, 1);
    EXPECT_EQ(completions_, 0);
    EXPECT_EQ(setOffsets(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(log_.count("File offset mismatch 5000 instead of 2048"), 1);
    EXPECT_EQ(log_.count("Couldn't start sending next packet at 5000"), 1);
}

TEST_F(FilePutterTest, FailedOffsetQueryFails) {
    makePutter(1, SHORT_TIMEOUT, SHORT_TIMEOUT);
    peer_.answer(FILE_PUT, ControlCentrePeer::Reply::silence());
    peer_.answer(FILE_PUT, ControlCentrePeer::Reply::error(8));
    start(writeFile(content(2048)));
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(failures_, 1);
    EXPECT_EQ(queries(), 1);
    EXPECT_EQ(log_.count("Failed to recheck file offset in device"), 1);
}

// Offsets above 42 949 672 times 100 do not fit in 32 bits; a sparse file
// takes the transfer there without writing megabytes.
TEST_F(FilePutterTest, ProgressOfALargeFileIsExact) {
    const QString path = folder_.filePath("large.bin");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(50000000));
    }
    makePutter(1, SHORT_TIMEOUT, SHORT_TIMEOUT);
    peer_.answer(FILE_PUT, ControlCentrePeer::Reply::silence());
    peer_.answer(FILE_PUT, answerAt(45000000));  // the query
    peer_.answer(FILE_PUT, answerAt(45001024));
    peer_.answer(FILE_PUT, answerAt(0));  // the end of this test
    start(path);
    ASSERT_TRUE(runToEnd());

    // 45 001 024 x 100 / 50 000 000; in 32 bits it would wrap round to 4
    ASSERT_FALSE(progress_.empty());
    EXPECT_EQ(progress_.front(), 90);
}

// A file emptied under the putter has no size to divide by; the next packet
// then lies beyond its end.
TEST_F(FilePutterTest, FileEmptiedDuringTheTransferDividesByNothing) {
    const QString path = writeFile(content(2048));
    peer_.answer(FILE_PUT, answerAt(1024).late(2));
    start(path);
    ASSERT_EQ(peer_.pump(), 1);  // the chunk at 0 is out, its answer is on its way
    ASSERT_TRUE(QFile::resize(path, 0));
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(progress_, (std::vector<int>{100}));
    EXPECT_EQ(failures_, 1);
    EXPECT_EQ(log_.count("File offset mismatch 1024 instead of 0"), 1);
}

TEST_F(FilePutterTest, StartWhileBusyFailsTheSecondCallerOnly) {
    peer_.answer(FILE_PUT, answerAt(1024));
    peer_.answer(FILE_PUT, answerAt(1024));
    start(writeFile(content(1024)));
    int secondFailures = 0;
    putter_->start([] { FAIL() << "the second caller is never told of success"; }, [](FilePutter::Percent) {},
                   [&] { ++secondFailures; }, writeFile(content(10), "other.bin"),
                   FileId::TALVIK_CPUAPP_FIRMWARE);
    EXPECT_EQ(secondFailures, 1);
    EXPECT_EQ(log_.count("Attempt to start while busy"), 1);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(completions_, 1);
    EXPECT_EQ(failures_, 0);
    EXPECT_EQ(setOffsets(), (std::vector<std::uint32_t>{0, 1024}));
}

TEST_F(FilePutterTest, EmptyCallbackThrows) {
    makePutter();
    const QString path = writeFile(content(10));
    const auto none = std::function<void()>();
    const auto progress = [](FilePutter::Percent) {};
    const auto nothing = [] {};
    EXPECT_THROW(putter_->start(none, progress, nothing, path, FileId::CONTROL_POD_FIRMWARE), std::invalid_argument);
    EXPECT_THROW(putter_->start(nothing, {}, nothing, path, FileId::CONTROL_POD_FIRMWARE), std::invalid_argument);
    EXPECT_THROW(putter_->start(nothing, progress, none, path, FileId::CONTROL_POD_FIRMWARE), std::invalid_argument);
    EXPECT_FALSE(putter_->isBusy());
    EXPECT_TRUE(peer_.received().empty());
}

TEST_F(FilePutterTest, MissingFileFailsWithoutSending) {
    const QString path = folder_.filePath("missing.bin");
    start(path);
    EXPECT_EQ(failures_, 1);
    EXPECT_FALSE(putter_->isBusy());
    peer_.pump();
    EXPECT_TRUE(peer_.received().empty());
    ASSERT_EQ(log_.texts().size(), 1);
    EXPECT_TRUE(log_.texts()[0].startsWith("Could not open " + path + " for reading: ")) << log_.texts()[0].toStdString();
}

// The putter serves one file after another, and keeps a file open only
// while it sends it.
TEST_F(FilePutterTest, ReusedAfterCompletionAndFileOpenOnlyWhileBusy) {
    const QString first = writeFile(content(100), "first.bin");
    const QString second = writeFile(content(200), "second.bin");
    const auto openHandles = [](const QString& path) {
        int handles = 0;
        const QFileInfo target(path);
        for (const QFileInfo& entry : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System)) {
            handles += entry.symLinkTarget() == target.canonicalFilePath();
        }
        return handles;
    };
    peer_.answer(FILE_PUT, answerAt(100));
    peer_.answer(FILE_PUT, answerAt(0));
    peer_.answer(FILE_PUT, answerAt(200, 11081));
    peer_.answer(FILE_PUT, answerAt(0, 11081));
    int openWhileSending = 0;
    makePutter();
    putter_->start(
        [&] {
            putter_->start([this] { ++completions_; }, [](FilePutter::Percent) {}, [this] { ++failures_; }, second,
                           FileId::TALVIK_CPUAPP_FIRMWARE);
        },
        [&](FilePutter::Percent) { openWhileSending = openHandles(first); }, [this] { ++failures_; }, first,
        FileId::CONTROL_POD_FIRMWARE);
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(completions_, 1);
    EXPECT_EQ(failures_, 0);
    EXPECT_EQ(openWhileSending, 1);
    EXPECT_EQ(openHandles(first), 0);
    EXPECT_EQ(openHandles(second), 0);
    const auto& messages = peer_.received();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(Bytes(messages[2].bytes.begin() + 3, messages[2].bytes.begin() + 5), (Bytes{0x2B, 0x49}));  // 11081
}

TEST_F(FilePutterTest, AnswerAfterTheEndIsIgnored) {
    peer_.answer(FILE_PUT, answerAt(10));
    peer_.answer(FILE_PUT, answerAt(10).duplicated());
    start(writeFile(content(10)));
    ASSERT_TRUE(runToEnd());
    peer_.pump();
    peer_.inject(Bytes{0x82, 0x00, 0x4E, 0x2A, 0xF8, 0, 0, 0, 0, 0, 0});

    EXPECT_EQ(completions_, 1);
    EXPECT_EQ(failures_, 0);
    EXPECT_EQ(peer_.received().size(), 2u);
}

// A late answer from the file put before names that file: it says nothing
// about this one and is taken as no answer.
TEST_F(FilePutterTest, AnswerAboutAnotherFileIsTakenAsNoAnswer) {
    peer_.answer(FILE_PUT, answerAt(9999, 11081));
    peer_.answer(FILE_PUT, answerAt(0));  // the query
    peer_.answerAlways(FILE_PUT, answerAt(10));
    start(writeFile(content(10)));
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(completions_, 1);
    EXPECT_EQ(queries(), 1);
    EXPECT_EQ(setOffsets(), (std::vector<std::uint32_t>{0, 0, 10}));
    EXPECT_FALSE(log_.contains("File offset mismatch 9999 instead of 10"));
}

// The answer to a chunk arrives only after its exchange has failed and the
// offset query is under way, with the same file id as the query's answer
// will have. Whatever arrives first is a true offset of the device, so the
// putter never moves past what the device holds.
TEST_F(FilePutterTest, LateChunkAnswerDuringTheOffsetQueryNeverSkipsData) {
    peer_.answer(FILE_PUT, answerAt(1024));
    peer_.answer(FILE_PUT, ControlCentrePeer::Reply::error(8));  // the chunk at 1024 fails
    peer_.answer(FILE_PUT, ControlCentrePeer::Reply::silence());  // the query, answered below
    peer_.answer(FILE_PUT, answerAt(3000));
    peer_.answer(FILE_PUT, answerAt(3000));
    start(writeFile(content(3000)));
    peer_.pump();  // the chunk at 0
    peer_.pump();  // the chunk at 1024
    peer_.pump();  // the query
    ASSERT_EQ(queries(), 1);
    peer_.inject(ControlCentrePeer::Bytes{0x82, 0x00, 0x4E, 0x2A, 0xF8, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00});
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(completions_, 1);
    EXPECT_EQ(setOffsets(), (std::vector<std::uint32_t>{0, 1024, 2048, 3000}));
}

}  // namespace
}  // namespace kelo
