// The Talvik file putter against the simulated detector's Talvik sub-system,
// reached through the tunnel behind the control pod: login, both images,
// the reset with its ramps, the relocation, and how each failure ends.

#include "kelo/install/TalvikFilePutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelo/install/TalvikTestSupport.h"
#include "kelo/services/IndirectConnectionComponentRelocator.h"

namespace kelo {
namespace {

using test::SimPart;
using vesk::zephon::ProductTypeId;
namespace simcommand = test::simcommand;

// What one run reported.
struct PutRecord {
    std::vector<int> cpuAppProgress;
    std::vector<int> cpuNetProgress;
    std::vector<int> finalProgress;
    std::vector<QString> done;
    int failures = 0;

    // A run counts as ended at its first done or failure report, so the tests that must show
    // nothing more happens keep the event loop running after this turns true.
    bool ended() const { return !done.empty() || failures > 0; }
};

// 0, 1, ..., 90 while the module restarts, then 90, 91, ..., 100 after it was found.
std::vector<int> bothRamps() {
    // The first loop gives 91 values and the second 11, so 90 appears twice and the whole list has
    // 102 entries.
    std::vector<int> values;
    for (int value = 0; value <= 90; ++value) values.push_back(value);
    for (int value = 90; value <= 100; ++value) values.push_back(value);
    return values;
}

class TalvikFilePutterTest : public test::TalvikTest {
protected:
    // This one relocator serves every run of the fixture unless a test passes its own to start or
    // run.
    TalvikFilePutterTest() : relocator_(std::make_shared<IndirectConnectionComponentRelocator>()) {}

    // The callbacks capture record by reference, so the record must outlive the run. A null
    // location picks the module's own Talvik location, while a non-null one, such as "NOWHERE", is
    // passed on as it is.
    void start(PutRecord& record, const QString& cpuAppPath, const QString& cpuNetPath,
               const QString& location = QString(), std::shared_ptr<IComponentRelocator> relocator = nullptr) {
        // The fixed serial number "TLV-00067890" is what the relocator is asked to find, as
        // ReportsTheLocationTheRelocatorFound checks.
        putter_.start(
            relocator ? relocator : relocator_, cpuAppPath, cpuNetPath, "TLV-00067890",
            location.isNull() ? talvikLocation() : location,
            [&record](const QString& newLocation) { record.done.push_back(newLocation); },
            [&record](TalvikFilePutter::Progress percent) { record.cpuAppProgress.push_back(percent.value()); },
            [&record](TalvikFilePutter::Progress percent) { record.cpuNetProgress.push_back(percent.value()); },
            [&record](TalvikFilePutter::Progress percent) { record.finalProgress.push_back(percent.value()); },
            [&record] { ++record.failures; });
    }

    PutRecord run(const QString& cpuAppPath, const QString& cpuNetPath, const QString& location = QString(),
                  std::shared_ptr<IComponentRelocator> relocator = nullptr) {
        PutRecord record;
        start(record, cpuAppPath, cpuNetPath, location, std::move(relocator));
        // EXPECT_TRUE rather than ASSERT_TRUE, so a run that times out still returns its record
        // and the caller's expectations show what was missing.
        EXPECT_TRUE(test::runEventsUntil([&] { return record.ended(); }));
        return record;
    }

    std::shared_ptr<IComponentRelocator> relocator_;
    // One putter is kept for all runs of a test, which lets the failure cases start it again after
    // each failed run.
    TalvikFilePutter putter_{ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, test::TALVIK_SUB_TYPE};
};

// 0, then each confirmed share of the image, 100 for the last chunk and 100
// again for the end of the file.
std::vector<int> filePercents(std::size_t size) {
    std::vector<int> values;
    // Percents are floored by integer division. For 2500 bytes, 1024 gives 40 and 2048 gives 81,
    // so the list is {40, 81, 100, 100}. For 1300 bytes it is {78, 100, 100}. An image of at most
    // 1024 bytes yields only the two 100s.
    for (std::size_t confirmed = 1024; confirmed < size; confirmed += 1024) {
        values.push_back(static_cast<int>(confirmed * 100 / size));
    }
    values.push_back(100);
    values.push_back(100);
    return values;
}

TEST_F(TalvikFilePutterTest, PutsBothImagesThenResetsWaitsAndRelocates) {
    const test::SimBytes cpuApp = test::imageBytes(2500, 1);
    const test::SimBytes cpuNet = test::imageBytes(1300, 2);
    test::writeFile(imagePath("cpuapp.bin"), cpuApp);
    test::writeFile(imagePath("cpunet.bin"), cpuNet);

    const PutRecord record = run(imagePath("cpuapp.bin"), imagePath("cpunet.bin"));

    EXPECT_EQ(record.done, std::vector<QString>{talvikLocation()});
    EXPECT_EQ(record.failures, 0);
    // Repeats of a word are folded, so this is the login, the two file puts named by file id,
    // CPUAPP before CPUNET, then the two remaining commands in this order.
    EXPECT_EQ(talvikTraffic(), (std::vector<std::string>{"login", "11081", "11082", "5", "20"}));
    // Each chunk's start offset is followed by one more put at the file's size, 2500 here, which
    // marks the end of the file.
    EXPECT_EQ(test::filePutOffsets(detector(), SimPart::TALVIK, test::simfile::TALVIK_CPUAPP),
              (std::vector<std::uint32_t>{0, 1024, 2048, 2500}));
    EXPECT_EQ(test::filePutOffsets(detector(), SimPart::TALVIK, test::simfile::TALVIK_CPUNET),
              (std::vector<std::uint32_t>{0, 1024, 1300}));
    EXPECT_EQ(test::receivedImage(talvik(), test::simfile::TALVIK_CPUAPP), cpuApp);
    EXPECT_EQ(test::receivedImage(talvik(), test::simfile::TALVIK_CPUNET), cpuNet);
    EXPECT_EQ(record.cpuAppProgress, filePercents(cpuApp.size()));
    EXPECT_EQ(record.cpuNetProgress, filePercents(cpuNet.size()));
    EXPECT_EQ(record.finalProgress, bothRamps());
    // No open handle is left, so each connection opened for the run was closed by the time it
    // ended.
    EXPECT_EQ(bus_->openHandleCount(), 0);
}

TEST_F(TalvikFilePutterTest, AnEmptyPathSkipsItsImageAndItsProgress) {
    struct Case {
        const char* name;
        bool withCpuApp;
        bool withCpuNet;
        std::vector<std::string> traffic;
    };
    const Case cases[] = {
        {"CPUNET only", false, true, {"login", "11082", "5", "20"}},
        {"CPUAPP only", true, false, {"login", "11081", "5", "20"}},
    };
    // Both files are written once. Each case only picks which paths to pass, with a null QString
    // standing for no image.
    test::writeFile(imagePath("cpuapp.bin"), test::imageBytes(1500, 1));
    test::writeFile(imagePath("cpunet.bin"), test::imageBytes(700, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log makes the traffic comparison see only this case's run, as the same
        // detector and putter serve both cases.
        detector().clearLog();

        const PutRecord record = run(c.withCpuApp ? imagePath("cpuapp.bin") : QString(),
                                     c.withCpuNet ? imagePath("cpunet.bin") : QString());

        EXPECT_EQ(record.done, std::vector<QString>{talvikLocation()});
        EXPECT_EQ(talvikTraffic(), c.traffic);
        EXPECT_EQ(record.cpuAppProgress.empty(), !c.withCpuApp);
        EXPECT_EQ(record.cpuNetProgress.empty(), !c.withCpuNet);
        // The final ramps come out the same whichever image was left out.
        EXPECT_EQ(record.finalProgress, bothRamps());
    }
}

// Tunnel frames lost either way cost resends, not the image.
TEST_F(TalvikFilePutterTest, LostTunnelFramesAreMadeUpForByTheTransfer) {
    const test::SimBytes cpuApp = test::imageBytes(4000, 3);
    test::writeFile(imagePath("cpuapp.bin"), cpuApp);
    // after the login (three requests and answers): the second chunk, and
    // the answer to the third
    detector().dropTunnelFrame(test::SimDirection::FROM_HOST, 5);
    detector().dropTunnelFrame(test::SimDirection::TO_HOST, 6);

    const PutRecord record = run(imagePath("cpuapp.bin"), QString());

    EXPECT_EQ(record.done, std::vector<QString>{talvikLocation()});
    EXPECT_EQ(test::receivedImage(talvik(), test::simfile::TALVIK_CPUAPP), cpuApp);
    // Exactly one tunnel frame was dropped in each direction among those the log files under this
    // id.
    EXPECT_EQ(detector().frames(test::SimDirection::FROM_HOST, 0xF4, test::SimLogEntry::Fate::DROPPED).size(), 1u);
    EXPECT_EQ(detector().frames(test::SimDirection::TO_HOST, 0xF4, test::SimLogEntry::Fate::DROPPED).size(), 1u);
    // the lost chunk reached the sub-system once, when it was sent again;
    // the chunk whose answer was lost reached it twice
    const std::vector<std::uint32_t> offsets =
        test::filePutOffsets(detector(), SimPart::TALVIK, test::simfile::TALVIK_CPUAPP);
    // These are lower bounds, since the transfer may resend more than the minimum. They only show
    // that the lost chunk arrived and that the chunk whose answer vanished arrived again.
    EXPECT_GE(std::count(offsets.begin(), offsets.end(), 1024u), 1);
    EXPECT_GE(std::count(offsets.begin(), offsets.end(), 2048u), 2);
}

TEST_F(TalvikFilePutterTest, WithoutImagesStillLogsInResetsWaitsAndRelocates) {
    const PutRecord record = run(QString(), QString());

    EXPECT_EQ(record.done, std::vector<QString>{talvikLocation()});
    EXPECT_EQ(record.failures, 0);
    // With no image, the login, the reset and the wait still run, so the whole final ramp and the
    // relocation follow.
    EXPECT_EQ(talvikTraffic(), (std::vector<std::string>{"login", "5", "20"}));
    EXPECT_TRUE(record.cpuAppProgress.empty());
    EXPECT_TRUE(record.cpuNetProgress.empty());
    EXPECT_EQ(record.finalProgress, bothRamps());
    // the module's connection and the relocator's are both let go
    EXPECT_EQ(bus_->openHandleCount(), 0);
}

TEST_F(TalvikFilePutterTest, ReportsTheLocationTheRelocatorFound) {
    const auto relocator = std::make_shared<test::ScriptedRelocator>();
    relocator->foundLocation = QStringLiteral("TNLV3::1::OUT::0::HID::elsewhere");

    // A null location still means the module's own, and the scripted relocator takes the place of
    // the fixture's.
    const PutRecord record = run(QString(), QString(), QString(), relocator);

    // The done callback carries the location the relocator found, not the one the run started
    // from.
    EXPECT_EQ(record.done, std::vector<QString>{QStringLiteral("TNLV3::1::OUT::0::HID::elsewhere")});
    EXPECT_EQ(relocator->calls, 1);
    EXPECT_EQ(relocator->askedLocation, talvikLocation());
    EXPECT_EQ(relocator->askedSerialNumber, QStringLiteral("TLV-00067890"));
}

TEST_F(TalvikFilePutterTest, ResetWithoutAnAnswerCountsAsDone) {
    // The simulated sub-system leaves one reset without an answer.
    talvik().identity.unansweredResets = 1;

    const PutRecord record = run(QString(), QString());

    EXPECT_EQ(record.done, std::vector<QString>{talvikLocation()});
    EXPECT_EQ(record.finalProgress, bothRamps());
    // One request and no reply: the putter moves on to the wait without sending the reset again.
    EXPECT_EQ(detector().requestCount(SimPart::TALVIK, simcommand::SOFTWARE_RESET), 1);
    EXPECT_EQ(detector().replyCount(SimPart::TALVIK, simcommand::SOFTWARE_RESET), 0);
}

TEST_F(TalvikFilePutterTest, EachFailureEndsTheRunOnceAndLeavesThePutterReusable) {
    struct Case {
        const char* name;
        std::function<void(test::SimulatedDetector&)> arrange;
        QString location;  // empty: the module's own
        bool withImage;    // a CPUAPP image to put
        bool relocationFails;
        std::vector<std::string> traffic;
    };
    // keep leaves the detector as it is for the cases whose failure comes from the location or the
    // relocator.
    const auto keep = [](test::SimulatedDetector&) {};
    const Case cases[] = {
        {"no connection for the location", keep, QStringLiteral("NOWHERE"), false, false, {}},
        {"login refused",
         [](test::SimulatedDetector& detector) {
             // Any password other than the sub-system's own makes it refuse the login, so the
             // traffic stops at the login words.
             const std::string other = "not the password";
             detector.talvik().login.password.assign(other.begin(), other.end());
         },
         QString(), false, false, {"login"}},
        {"file put refused",
         [](test::SimulatedDetector& detector) { detector.talvik().removeHandler(simcommand::FILE_PUT); }, QString(),
         true, false, {"login", "11081"}},
        {"relocation gives up", keep, QString(), false, true, {"login", "5"}},
    };
    test::writeFile(imagePath("cpuapp.bin"), test::imageBytes(3000, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detector().clearLog();
        talvik().clearLogins();
        // The password is saved here so that the login-refused case can be undone before the
        // follow-up run.
        const test::SimBytes ownPassword = talvik().login.password;
        c.arrange(detector());
        // With no foundLocation this relocator reports failure from the event loop. Only the case
        // with relocationFails set uses it; the others fall back to the fixture's relocator.
        const auto failingRelocator = std::make_shared<test::ScriptedRelocator>();

        PutRecord record;
        start(record, c.withImage ? imagePath("cpuapp.bin") : QString(), QString(), c.location,
              c.relocationFails ? std::shared_ptr<IComponentRelocator>(failingRelocator) : nullptr);
        ASSERT_TRUE(test::runEventsUntil([&] { return record.ended(); }));
        // Another 50 ms of events shows that no late done report or second failure follows the
        // first report.
        test::runEventsFor(50);

        EXPECT_EQ(record.failures, 1);
        EXPECT_TRUE(record.done.empty());
        EXPECT_EQ(talvikTraffic(), c.traffic);
        // Each failure path also closes the connections it opened.
        EXPECT_EQ(bus_->openHandleCount(), 0);

        // the next run starts afresh
        talvik().login.password = ownPassword;
        // A run without images on the same putter shows that the failure left it ready to start
        // afresh.
        const PutRecord next = run(QString(), QString());
        EXPECT_EQ(next.done, std::vector<QString>{talvikLocation()});
        EXPECT_EQ(next.failures, 0);
    }
    // Only the unreachable-location case can write this message, and it names the location as it
    // was passed in.
    EXPECT_TRUE(log_.contains(QStringLiteral("Failed to establish connection to \"NOWHERE\"")));
}

// A Talvik sub-system that takes a chunk and then loses it again, over and
// over, is not followed for ever: the resends add up and the run fails.
TEST_F(TalvikFilePutterTest, ATalvikSubSystemThatKeepsLosingTheChunkItTookEndsTheRunWithOneFailure) {
    talvik().files.failChunk(11081, 1024, test::SimFileStore::Fault::REWIND, 0, 1000);
    test::writeFile(imagePath("cpuapp.bin"), test::imageBytes(3000, 1));

    const PutRecord record = run(imagePath("cpuapp.bin"), QString());

    EXPECT_EQ(record.failures, 1);
    EXPECT_TRUE(record.done.empty());
    std::vector<std::uint32_t> chunks;
    // Only File Put SET requests are collected. Bytes 0 and 1 of the body hold the file id, as
    // trafficWord reads it, and bytes 2 to 5 hold the chunk's offset, most significant byte first.
    for (const test::SimRequest& request : detector().requests(SimPart::TALVIK)) {
        if (request.commandId == simcommand::FILE_PUT && request.kind == test::simkind::SET) {
            chunks.push_back((std::uint32_t{request.body[2]} << 24) | (std::uint32_t{request.body[3]} << 16) |
                             (std::uint32_t{request.body[4]} << 8) | request.body[5]);
        }
    }
    // Four times over, the sub-system took the chunk at 1024 and then went back to 0. The putter
    // then gives up, logs the exceeded resends once and fails the run once.
    EXPECT_EQ(chunks, (std::vector<std::uint32_t>{0, 1024, 0, 1024, 0, 1024, 0, 1024}));
    EXPECT_EQ(log_.count("Exceeded retransmissions of packet at 0"), 1);
}

TEST_F(TalvikFilePutterTest, StartWhileRunningFailsOnlyTheSecondCaller) {
    PutRecord first;
    PutRecord second;
    start(first, QString(), QString());
    // The second start comes while the first run is under way, before any event has been
    // processed.
    start(second, QString(), QString());

    // The second caller's failure arrives within start itself, since no event has run yet.
    EXPECT_EQ(second.failures, 1);
    ASSERT_TRUE(test::runEventsUntil([&] { return first.ended(); }));
    EXPECT_EQ(first.done, std::vector<QString>{talvikLocation()});
    EXPECT_EQ(first.failures, 0);
    EXPECT_TRUE(second.done.empty());
    EXPECT_TRUE(second.finalProgress.empty());
    // Only the first run reaches the reset.
    EXPECT_EQ(detector().requestCount(SimPart::TALVIK, simcommand::SOFTWARE_RESET), 1);
}

TEST_F(TalvikFilePutterTest, EmptyCallbackThrows) {
    const auto ignore = [](TalvikFilePutter::Progress) {};
    // A null done callback makes start throw std::invalid_argument. The serial number is empty in
    // both calls.
    EXPECT_THROW(putter_.start(relocator_, QString(), QString(), QString(), talvikLocation(), nullptr, ignore, ignore,
                               ignore, [] {}),
                 std::invalid_argument);
    // A null callback in the final progress slot throws as well.
    EXPECT_THROW(putter_.start(relocator_, QString(), QString(), QString(), talvikLocation(),
                               [](const QString&) {}, ignore, ignore, nullptr, [] {}),
                 std::invalid_argument);
    // No hid_write call was made, so the callbacks are checked before anything reaches the bus.
    EXPECT_EQ(bus_->callCount("hid_write"), 0);
}

}  // namespace
}  // namespace kelo
