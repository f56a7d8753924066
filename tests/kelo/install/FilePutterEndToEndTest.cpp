// The file putter through the real connection against the simulated
// detector on the fake HID bus: what the pod holds afterwards, and how each
// of the device's faults ends, counted in messages.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "kelo/device/DeviceTestSupport.h"
#include "kelo/install/FilePutter.h"
#include "kelo/install/InstallTestSupport.h"

namespace kelo {
namespace {

using test::SimBytes;
using test::SimFileStore;
using test::SimPart;
using test::SimulatedDetector;
using Fault = SimFileStore::Fault;
using vesk::quorvel::FileId;

// The file id under which the simulated pod keeps the CONTROL_POD_FIRMWARE image; held() and the
// fault scripts address it by this number.
constexpr std::uint16_t POD_IMAGE = 11000;
// Short enough that a lost packet is sent again soon, long enough that an
// answer the simulated detector gives at once is never taken for a lost one.
constexpr std::int64_t TIMEOUT_MS = 50;

// Records which of the putter's callbacks fired, and each progress percent in the order it was
// reported.
struct Outcome {
    bool completed = false;
    bool failed = false;
    std::vector<int> progress;
};

class FilePutterEndToEndTest : public ::testing::Test {
protected:
    FilePutterEndToEndTest() { test::registerHidMechanismFactory(); }

    // One transfer of `file` to a freshly plugged-in pod, with `script`
    // arranging the pod's faults first.
    Outcome put(const SimBytes& file, const std::function<void(SimulatedDetector&)>& script = {}) {
        // The previous detector is dropped before the bus it was plugged into is replaced in
        // place, so it never outlives that bus.
        detector_.reset();
        bus_.emplace();
        // ++plugged_ gives each plug-in its own node (/dev/hidraw1, /dev/hidraw2 and so on), so
        // cases run within one test never share a path.
        detector_ = SimulatedDetector::plugIn(bus_->bus(), MAKER_USB_VENDOR_ID, 0x10A7,
                                              "/dev/hidraw" + std::to_string(++plugged_));
        // Faults are arranged before the connection exists, so they are in place for the very
        // first packet.
        if (script) script(*detector_);
        const auto connection = ZephonConnection::create(test::hidLocationOf(*detector_));
        EXPECT_TRUE(connection);
        // Without a connection neither flag is set; the expectation above has already recorded the
        // failure.
        if (!connection) return {};
        auto centre = std::make_shared<vesk::zephon::ControlCentre>();
        connection->addControlCentre(centre);
        // 1024-byte chunks, three attempts per exchange, and the same short wait for the first
        // send and for each resend.
        FilePutter putter(centre, FilePutter::CHUNK_SIZE, 3, TIMEOUT_MS, TIMEOUT_MS);
        Outcome outcome;
        putter.start([&] { outcome.completed = true; },
                     [&](FilePutter::Percent percent) { outcome.progress.push_back(percent.value()); },
                     [&] { outcome.failed = true; }, test::writeImage(folder_, file), FileId::CONTROL_POD_FIRMWARE);
        // Drives the connection until one callback has fired; the expectation records a put that
        // never ends.
        EXPECT_TRUE(test::pumpUntil(*connection, [&] { return outcome.completed || outcome.failed; }));
        // what the pod still has to take in, such as the end of the file
        // after a late answer completed the transfer
        for (int pass = 0; pass < 10; ++pass) connection->process();
        return outcome;
    }

    // The offsets of the chunks the pod received, and how many offset queries.
    std::vector<std::uint32_t> chunkOffsets() const { return test::filePutOffsets(*detector_, SimPart::POD); }
    int offsetQueries() const { return test::filePutQueries(*detector_, SimPart::POD); }
    SimBytes held() const { return detector_->pod().files.image(POD_IMAGE); }

    QTemporaryDir folder_;
    test::LogCapture log_;
    // Optional so that each put can build a fresh fake bus in place.
    std::optional<test::ScopedFakeHidBus> bus_;
    std::shared_ptr<SimulatedDetector> detector_;
    int plugged_ = 0;
};

TEST_F(FilePutterEndToEndTest, PodHoldsTheFileByteForByte) {
    const SimBytes file = test::imageBytes(3000);
    const Outcome outcome = put(file);

    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(held(), file);
    EXPECT_TRUE(detector_->pod().files.ended(POD_IMAGE));
    // The 3000 bytes leave as chunks at 0, 1024 and 2048, the last one holding 952 bytes, and then
    // an empty packet at 3000 marks the end.
    EXPECT_EQ(chunkOffsets(), (std::vector<std::uint32_t>{0, 1024, 2048, 3000}));
    // Percent is the confirmed offset times 100 over the size, rounded down: 1024×100/3000 = 34
    // and 2048×100/3000 = 68, then 100 for the last chunk and 100 again when the end is answered
    // with the size.
    EXPECT_EQ(outcome.progress, (std::vector<int>{34, 68, 100, 100}));
}

TEST_F(FilePutterEndToEndTest, EndOfFileAnsweredWithZeroCompletes) {
    const SimBytes file = test::imageBytes(2048);
    const Outcome outcome = put(file, [](SimulatedDetector& detector) { detector.pod().files.endAnsweredWithZero = true; });

    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(held(), file);
    EXPECT_EQ(chunkOffsets(), (std::vector<std::uint32_t>{0, 1024, 2048}));
    // 50 and 100 come from the two chunks; the zero answer to the end adds no further report.
    EXPECT_EQ(outcome.progress, (std::vector<int>{50, 100}));
}

TEST_F(FilePutterEndToEndTest, DeviceFaults) {
    struct Case {
        const char* name;
        std::function<void(SimFileStore&)> script;
        bool completes;
        std::vector<std::uint32_t> chunks;  // the offsets of the chunks the pod received
        int queries;
        const char* logged;  // a line the case must log, or null
    } cases[] = {
        {"a lost chunk is sent again",
         [](SimFileStore& files) { files.failChunk(POD_IMAGE, 1024, Fault::DROP_REQUEST); }, true,
         {0, 1024, 1024, 2048, 3000}, 0, nullptr},
        {"a lost answer is followed by the answer to the resend",
         [](SimFileStore& files) { files.failChunk(POD_IMAGE, 1024, Fault::DROP_ANSWER); }, true,
         {0, 1024, 1024, 2048, 3000}, 0, nullptr},
        {"an answer behind is resent from the device's offset",
         [](SimFileStore& files) { files.failChunk(POD_IMAGE, 1024, Fault::TAKE_PART, 512); }, true,
         {0, 1024, 1536, 2560, 3000}, 0, "Resending chunk at 1536 instead of 2048"},
        {"an answer ahead fails",
         [](SimFileStore& files) { files.failChunk(POD_IMAGE, 1024, Fault::ANSWER_OFFSET, 2100); }, false,
         {0, 1024}, 0, "File offset mismatch 2100 instead of 2048"},
        {"an offset beyond the file fails at once",
         [](SimFileStore& files) {
             // All three sends of the chunk at 1024 are lost, so the exchange fails and the putter
             // asks the pod for its offset.
             files.failChunk(POD_IMAGE, 1024, Fault::DROP_REQUEST, 0, 3);
             // The pod answers 5000, past the end of the 3000-byte file, and the transfer ends
             // with no further chunk.
             files.failQuery(POD_IMAGE, Fault::ANSWER_OFFSET, 5000);
         },
         false, {0, 1024, 1024, 1024}, 1, "File offset mismatch 5000 instead of 3000"},
        {"a fourth answer behind in a row fails",
         [](SimFileStore& files) { files.failChunk(POD_IMAGE, 1024, Fault::TAKE_PART, 0, 4); }, false,
         {0, 1024, 1024, 1024, 1024}, 0, "Exceeded retransmissions of packet at 1024"},
        {"a pod that keeps losing the chunk it took fails after the usual resends",
         [](SimFileStore& files) { files.failChunk(POD_IMAGE, 1024, Fault::REWIND, 0, 1000); }, false,
         {0, 1024, 0, 1024, 0, 1024, 0, 1024}, 0, "Exceeded retransmissions of packet at 0"},
        {"a fifth failed exchange in a row fails without a query",
         [](SimFileStore& files) { files.failChunk(POD_IMAGE, 1024, Fault::DROP_REQUEST, 0, 15); }, false,
         [] {
             // The chunk at 0, then five failed exchanges of three sends each at 1024: 1 + 15 = 16
             // offsets, with a query after each of the first four exchanges.
             std::vector<std::uint32_t> chunks(16, 1024);
             chunks.front() = 0;
             return chunks;
         }(),
         4, nullptr},
        {"late answers arriving during the offset query skip nothing",
         [](SimFileStore& files) { files.failChunk(POD_IMAGE, 1024, Fault::HOLD_ANSWER, 0, 3); }, true, {}, 1,
         nullptr},
    };
    const SimBytes file = test::imageBytes(3000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log makes each case count only the lines its own put logs.
        log_.clear();
        const Outcome outcome = put(file, [&](SimulatedDetector& detector) { c.script(detector.pod().files); });
        EXPECT_EQ(outcome.completed, c.completes);
        EXPECT_EQ(outcome.failed, !c.completes);
        // An empty list leaves the order of chunks unchecked, as in the late-answer case.
        if (!c.chunks.empty()) {
            EXPECT_EQ(chunkOffsets(), c.chunks);
        }
        EXPECT_EQ(offsetQueries(), c.queries);
        if (c.logged != nullptr) {
            EXPECT_EQ(log_.count(c.logged), 1);
        }
        if (c.completes) {
            EXPECT_EQ(held(), file);
            EXPECT_TRUE(detector_->pod().files.ended(POD_IMAGE));
        } else {
            // whatever the pod took is the file's beginning
            const SimBytes part = held();
            // Stops the case before the prefix below is built, since that prefix would run past
            // the end of file if the pod held more.
            ASSERT_LE(part.size(), file.size());
            EXPECT_EQ(part, SimBytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(part.size())));
        }
    }
}

// The Talvik sub-system takes its two images through the tunnel behind the
// pod, one after the other on one putter; a late answer comes back through
// the tunnel too.
TEST_F(FilePutterEndToEndTest, TalvikTakesBothImagesThroughTheTunnel) {
    // Built here rather than through put, since the connection goes to the Talvik location and two
    // images follow each other.
    bus_.emplace();
    detector_ = SimulatedDetector::plugIn(bus_->bus(), MAKER_USB_VENDOR_ID, 0x10A7, "/dev/hidraw9");
    // The answers to the chunk at 1024 of image 11082, the last 476 of its 1500 bytes, are held
    // back three times, so that exchange fails and an offset query goes through the tunnel.
    detector_->talvik().files.failChunk(11082, 1024, Fault::HOLD_ANSWER, 0, 3);
    const auto connection = ZephonConnection::create(test::talvikLocationOf(*detector_));
    ASSERT_TRUE(connection);
    auto centre = std::make_shared<vesk::zephon::ControlCentre>();
    connection->addControlCentre(centre);
    FilePutter putter(centre, FilePutter::CHUNK_SIZE, 3, TIMEOUT_MS, TIMEOUT_MS);
    const SimBytes application = test::imageBytes(2100, 1);
    const SimBytes network = test::imageBytes(1500, 2);
    const QString applicationPath = test::writeImage(folder_, application);
    const QString networkPath = test::writeImage(folder_, network);
    int completed = 0;
    int failed = 0;
    putter.start(
        [&] {
            // The second put starts from the first one's completion callback, so the putter must
            // already be free by then; only this put counts a completion.
            putter.start([&] { ++completed; }, [](FilePutter::Percent) {}, [&] { ++failed; }, networkPath,
                         FileId::TALVIK_CPUNET_FIRMWARE);
        },
        [](FilePutter::Percent) {}, [&] { ++failed; }, applicationPath, FileId::TALVIK_CPUAPP_FIRMWARE);
    // The first image's completion changes no counter, so pumping goes on until the second image
    // ends.
    ASSERT_TRUE(test::pumpUntil(*connection, [&] { return completed + failed > 0; }));

    EXPECT_EQ(completed, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(detector_->talvik().files.image(11081), application);
    EXPECT_EQ(detector_->talvik().files.image(11082), network);
    // The one query is the one caused by the held answers.
    EXPECT_EQ(test::filePutQueries(*detector_, SimPart::TALVIK), 1);
    // Nothing lands in the pod's own store, because the tunnel carries both images past it.
    EXPECT_TRUE(detector_->pod().files.images.empty());
}

}  // namespace
}  // namespace kelo
