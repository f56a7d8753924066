/*
 * Tests the settings-store coordinator against a scripted peer. The coordinator first GETs whether
 * the device supports the given version, then SETs the store, then GETs the status until the store
 * succeeds, fails or reaches the poll bound. A bench bundles the centre, the peer and a
 * coordinator whose poll bound can be set per test, and it records each outcome as a word. Tests
 * compare the exact messages sent, the outcomes and the log lines for each sequence of statuses,
 * and cover busy starts, empty callbacks and a second store after the first has ended.
 */
#include "kelo/services/StoreUserSettingsRecordCoordinator.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

#include "fixtures/ControlCentrePeer.h"
#include "SentMessages.h"
#include "fixtures/LogCapture.h"

namespace kelo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Peer = test::ControlCentrePeer;
using Reply = Peer::Reply;

constexpr std::uint16_t STORE = 0x69;
constexpr std::int64_t LONG_MS = 10000;

// Answer body: version (3), supported, status.
Reply answer(bool supported, std::uint8_t status) { return Reply::response({1, 76, 3, supported, status}); }

// The whole expected messages for a GET and a SET. They differ only in the first byte and end with
// the same version bytes.
const Bytes GET = {0x02, 0x00, 0x69, 1, 76, 3};
const Bytes SET = {0x42, 0x00, 0x69, 1, 76, 3};

struct CoordinatorBench {
    // The default bound of 300 is far beyond any script here, so only the tests that pass a small
    // bound reach it.
    explicit CoordinatorBench(int maximumPolls = 300)
        : centre(std::make_shared<vesk::zephon::ControlCentre>()),
          peer(centre),
          coordinator(centre, 10, LONG_MS, LONG_MS, 1, maximumPolls) {}

    void start() {
        coordinator.start([this](const bool& stored) { outcomes.push_back(stored ? "stored" : "not supported"); },
                          [this] { outcomes.push_back("failure"); }, Version(1, 76, 3));
    }
    void run() {
        EXPECT_TRUE(peer.runUntil([&] { return !outcomes.empty(); }));
        // Ten extra pumps after the outcome let an unwanted extra request or second callback show
        // up in the checks.
        for (int pass = 0; pass < 10; ++pass) peer.pump();
    }
    std::vector<Bytes> sent() const { return test::sentMessages(peer); }

    std::shared_ptr<vesk::zephon::ControlCentre> centre;
    Peer peer;
    StoreUserSettingsRecordCoordinator coordinator;
    std::vector<std::string> outcomes;
};

TEST(StoreUserSettingsRecordCoordinatorTest, StatusSequences) {
    struct Case {
        const char* name;
        std::vector<Reply> replies;
        std::vector<Bytes> sent;
        std::string outcome;
        QStringList log;
    };
    // Replies are used in order: the support GET's answer, then the SET's, then one per status
    // GET. In "stored after two polls" the SET and the first GET answer 1, and the second GET
    // answers 2, giving GET, SET, GET, GET. A 0 after the SET is logged as unexpected, but polling
    // goes on.
    const Case cases[] = {
        {"not supported", {answer(false, 0)}, {GET}, "not supported", {"Device does not support downgrading to \"1.76.3\""}},
        {"stored after two polls", {answer(true, 0), answer(true, 1), answer(true, 1), answer(true, 2)},
         {GET, SET, GET, GET}, "stored", {"Settings stored for \"1.76.3\""}},
        {"stored at once", {answer(true, 0), answer(true, 2)}, {GET, SET}, "stored", {"Settings stored for \"1.76.3\""}},
        {"idle goes on asking", {answer(true, 0), answer(true, 0), answer(true, 2)}, {GET, SET, GET}, "stored",
         {"Unexpected IDLE status reported", "Settings stored for \"1.76.3\""}},
        {"status 3", {answer(true, 0), answer(true, 3)}, {GET, SET}, "failure", {"Failed to save settings"}},
        {"status 4", {answer(true, 0), answer(true, 1), answer(true, 4)}, {GET, SET, GET}, "failure",
         {"Failed to save settings"}},
        {"status 5", {answer(true, 0), answer(true, 5)}, {GET, SET}, "failure", {"Failed to save settings"}},
        {"status 6 is no success", {answer(true, 0), answer(true, 6)}, {GET, SET}, "failure",
         {"Unknown settings store status 6"}},
        {"status 255 is no success", {answer(true, 0), answer(true, 1), answer(true, 255)}, {GET, SET, GET}, "failure",
         {"Unknown settings store status 255"}},
        {"support check refused", {Reply::error(4)}, {GET}, "failure",
         {"Received error UNAUTHORISED to Store User Settings Record"}},
        {"store refused", {answer(true, 0), Reply::error(8)}, {GET, SET}, "failure",
         {"Received error FAILED to Store User Settings Record"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorBench bench;
        for (const auto& reply : c.replies) bench.peer.answer(STORE, reply);
        test::LogCapture log;
        bench.start();
        bench.run();
        EXPECT_EQ(bench.outcomes, std::vector<std::string>{c.outcome});
        EXPECT_EQ(bench.sent(), c.sent);
        EXPECT_EQ(log.texts(), c.log);
    }
}

// A device that says "still storing" for ever is given up on.
TEST(StoreUserSettingsRecordCoordinatorTest, EndlessStoringIsGivenUpOn) {
    // A bound of 4 with a peer that always answers busy gives six requests: the support check, the
    // SET and four status polls.
    CoordinatorBench bench(4);
    bench.peer.answer(STORE, answer(true, 0));
    bench.peer.answerAlways(STORE, answer(true, 1));
    test::LogCapture log;
    bench.start();
    bench.run();
    EXPECT_EQ(bench.outcomes, std::vector<std::string>{"failure"});
    // the support check, the SET and four status polls
    EXPECT_EQ(bench.peer.count(STORE), 6);
    EXPECT_EQ(log.texts(), QStringList{"Gave up waiting for the settings record to be stored"});
}

// The coordinator's own reasons for failing the step reach the user's log,
// which keeps warnings but not debug lines.
TEST(StoreUserSettingsRecordCoordinatorTest, ItsOwnFailureTextsAreWarnings) {
    struct Case {
        const char* name;
        std::vector<Reply> replies;
        QString warning;
    };
    const Case cases[] = {
        {"unknown status", {answer(true, 0), answer(true, 7)}, "Unknown settings store status 7"},
        {"storing for ever", {answer(true, 0), answer(true, 1), answer(true, 1), answer(true, 1)},
         "Gave up waiting for the settings record to be stored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A bound of 2: "storing for ever" needs the SET's busy answer plus two busy polls to
        // reach it.
        CoordinatorBench bench(2);
        for (const auto& reply : c.replies) bench.peer.answer(STORE, reply);
        test::LogCapture log;
        bench.start();
        bench.run();
        EXPECT_EQ(bench.outcomes, std::vector<std::string>{"failure"});
        // Only warning-level lines are compared, so debug lines logged along the way do not count.
        EXPECT_EQ(log.texts(QtWarningMsg), QStringList{c.warning});
    }
}

TEST(StoreUserSettingsRecordCoordinatorTest, DefaultBoundAllowsMinutesOfStoring) {
    // The bound times the interval must be at least 180000 ms, which is three minutes.
    EXPECT_GE(StoreUserSettingsRecordCoordinator::MAXIMUM_STATUS_POLLS *
                  StoreUserSettingsRecordCoordinator::STATUS_INTERVAL_MS,
              3 * 60 * 1000);
}

TEST(StoreUserSettingsRecordCoordinatorTest, StartWhileRunningFailsTheNewCallAndTheRunningOneGoesOn) {
    CoordinatorBench bench;
    bench.start();
    test::LogCapture log;
    int refused = 0;
    // The busy start names a different version, and its success callback fails the test if it is
    // ever reached. The running store still stores 1.76.3.
    bench.coordinator.start([](const bool&) { FAIL(); }, [&] { ++refused; }, Version(2, 0, 0));
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(log.texts(), QStringList{"Attempt to start while busy"});
    // The answers are queued only after the busy start; no pump has run yet, so the first request
    // is still waiting for them.
    bench.peer.answer(STORE, answer(true, 0));
    bench.peer.answer(STORE, answer(true, 2));
    bench.run();
    EXPECT_EQ(bench.outcomes, std::vector<std::string>{"stored"});
}

TEST(StoreUserSettingsRecordCoordinatorTest, EmptyCallbacksThrow) {
    CoordinatorBench bench;
    EXPECT_THROW(bench.coordinator.start({}, [] {}, Version()), std::invalid_argument);
    EXPECT_THROW(bench.coordinator.start([](const bool&) {}, {}, Version()), std::invalid_argument);
    // Neither call leaves anything queued on the centre.
    EXPECT_EQ(bench.centre->queued(1), 0u);
}

TEST(StoreUserSettingsRecordCoordinatorTest, CanStoreAgainAfterItEnded) {
    CoordinatorBench bench;
    bench.peer.answer(STORE, answer(false, 0));
    bench.start();
    bench.run();
    bench.peer.answer(STORE, answer(true, 0));
    bench.peer.answer(STORE, answer(true, 2));
    bench.start();
    // The second start uses the same bench after a "not supported" outcome. It must run a fresh
    // support check, SET and status poll and report "stored".
    ASSERT_TRUE(bench.peer.runUntil([&] { return bench.outcomes.size() == 2; }));
    EXPECT_EQ(bench.outcomes, (std::vector<std::string>{"not supported", "stored"}));
}

}  // namespace
}  // namespace kelo
