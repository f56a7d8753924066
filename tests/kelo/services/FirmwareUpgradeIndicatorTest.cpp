/*
 * Tests FirmwareUpgradeIndicator against a simulated control-centre peer that shares the
 * indicator's ControlCentre. Each test queues replies to INDICATE messages, starts an indication
 * with success and failure callbacks, pumps the peer, and then checks which callbacks ran, the
 * exact bytes sent and the log. As the cases show, indicating on first sends GET and sends SET_ON
 * only when the answer allows the upgrade, while indicating off sends SET_OFF at once. A SET
 * answer whose state differs from the requested one is retried, and after three mismatching
 * answers the indication gives up.
 */
#include "kelo/services/FirmwareUpgradeIndicator.h"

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

constexpr std::uint16_t INDICATE = 0x72;
// Timeouts long enough that in the bench no timer fires before the queued replies arrive.
constexpr std::int64_t LONG_MS = 10000;

// Answer body: indicate, upgrade possible, the indication state the device reports.
Reply answer(bool possible, bool state) { return Reply::response({0x00, possible, state}); }

// The exact byte sequences the indicator must send; SET_ON and SET_OFF differ only in their last
// byte, the requested state.
const Bytes GET = {0x02, 0x00, 0x72};
const Bytes SET_ON = {0x42, 0x00, 0x72, 0x01};
const Bytes SET_OFF = {0x42, 0x00, 0x72, 0x00};

// Member order matters: centre is declared first, so it exists when peer and indicator are built
// from it in the initialiser list.
struct IndicatorBench {
    IndicatorBench()
        : centre(std::make_shared<vesk::zephon::ControlCentre>()),
          peer(centre),
          indicator(centre, 5, LONG_MS, LONG_MS, 1) {}

    // The tag prefixes each outcome so two indications run on one bench can be told apart.
    void start(bool indicate, const std::string& tag = "") {
        indicator.start(
            indicate, [this, tag] { outcomes.push_back(tag + "success"); },
            [this, tag] { outcomes.push_back(tag + "failure"); });
    }
    // After the awaited outcomes, ten more pumps give any stray send or callback the chance to
    // appear, so exact-list checks catch extras.
    void run(std::size_t calls = 1) {
        EXPECT_TRUE(peer.runUntil([&] { return outcomes.size() >= calls; }));
        for (int pass = 0; pass < 10; ++pass) peer.pump();
    }
    std::vector<Bytes> sent() const { return test::sentMessages(peer); }

    std::shared_ptr<vesk::zephon::ControlCentre> centre;
    Peer peer;
    FirmwareUpgradeIndicator indicator;
    std::vector<std::string> outcomes;
};

TEST(FirmwareUpgradeIndicatorTest, RequestsAndOutcomes) {
    struct Case {
        const char* name;
        bool indicate;
        std::vector<Reply> replies;
        std::vector<Bytes> sent;
        std::string outcome;
        QStringList log;
    };
    const Case cases[] = {
        {"on, upgrade not possible", true, {answer(false, false)}, {GET}, "failure",
         {"firmware cannot currently be upgraded"}},
        {"on, device shows it", true, {answer(true, false), answer(true, true)}, {GET, SET_ON}, "success", {}},
        {"off, device shows it", false, {answer(true, false)}, {SET_OFF}, "success", {}},
        {"off, shown after one retry", false, {answer(true, true), answer(true, false)}, {SET_OFF, SET_OFF}, "success",
         {"status is not as expected", "trying again"}},
        {"state never matches", true,
         {answer(true, false), answer(true, false), answer(true, false), answer(true, false)},
         {GET, SET_ON, SET_ON, SET_ON},
         "failure",
         {"status is not as expected", "trying again", "status is not as expected", "trying again",
          "status is not as expected", "giving up"}},
        {"check refused", true, {Reply::error(8)}, {GET}, "failure",
         {"Received error FAILED to Indicate Firmware Upgrade",
          "could not check if upgrade is allowed: ZEPHON_ERROR"}},
        {"set refused", true, {answer(true, false), Reply::error(4)}, {GET, SET_ON}, "failure",
         {"Received error UNAUTHORISED to Indicate Firmware Upgrade",
          "could not indicate firmware upgrade: UNAUTHORISED"}},
    };
    // A fresh bench per case keeps queued replies, sent messages and outcomes from carrying over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IndicatorBench bench;
        for (const auto& reply : c.replies) bench.peer.answer(INDICATE, reply);
        test::LogCapture log;
        bench.start(c.indicate);
        bench.run();
        EXPECT_EQ(bench.outcomes, std::vector<std::string>{c.outcome});
        EXPECT_EQ(bench.sent(), c.sent);
        EXPECT_EQ(log.texts(), c.log);
    }
}

TEST(FirmwareUpgradeIndicatorTest, SilentDeviceFailsAfterTheExchangeGivesUp) {
    auto centre = std::make_shared<vesk::zephon::ControlCentre>();
    Peer peer(centre);
    // Timeouts of 2 and no queued replies: the peer counts five INDICATE messages before the
    // indication fails, and a success call would fail the test.
    FirmwareUpgradeIndicator indicator(centre, 5, 2, 2, 1);
    test::LogCapture log;
    int failures = 0;
    indicator.start(false, [] { FAIL(); }, [&] { ++failures; });
    ASSERT_TRUE(peer.runUntil([&] { return failures > 0; }));
    EXPECT_EQ(peer.count(INDICATE), 5);
    EXPECT_EQ(log.texts(QtWarningMsg), QStringList{"could not indicate firmware upgrade: TIMEOUT"});
}

// The second indication starts afresh, and its retries resend its own state.
TEST(FirmwareUpgradeIndicatorTest, SecondIndicationRunsWithAFreshCounterAndItsOwnState) {
    IndicatorBench bench;
    bench.peer.answer(INDICATE, answer(true, false));
    bench.peer.answer(INDICATE, answer(true, false));
    bench.peer.answer(INDICATE, answer(true, false));
    bench.peer.answer(INDICATE, answer(true, true));
    bench.start(true, "on ");
    bench.run();
    ASSERT_EQ(bench.outcomes, std::vector<std::string>{"on success"});

    bench.peer.answer(INDICATE, answer(true, true));
    bench.peer.answer(INDICATE, answer(true, true));
    bench.peer.answer(INDICATE, answer(true, false));
    bench.start(false, "off ");
    bench.run(2);
    EXPECT_EQ(bench.outcomes, (std::vector<std::string>{"on success", "off success"}));
    const auto sent = bench.sent();
    EXPECT_EQ(std::vector<Bytes>(sent.begin() + 4, sent.end()), (std::vector<Bytes>{SET_OFF, SET_OFF, SET_OFF}));
}

TEST(FirmwareUpgradeIndicatorTest, LateAnswerOfAnEarlierIndicationIsIgnored) {
    IndicatorBench bench;
    // The first indication's answer comes late, after a second indication
    // has started; the exchange takes it as the second one's answer, but
    // the first indication must not report from it.
    bench.peer.answer(INDICATE, answer(true, false).late(2));
    bench.start(true, "first ");
    bench.peer.pump();
    // the device is still busy with the first request: the second start meets
    // the exchange running and ends in failure
    test::LogCapture log;
    bench.start(false, "second ");
    // The second start fails at once, before any pump, because the exchange is still busy with the
    // first request.
    EXPECT_EQ(bench.outcomes, std::vector<std::string>{"second failure"});
    EXPECT_EQ(log.texts(QtWarningMsg), QStringList{"could not indicate firmware upgrade: BUSY"});
    for (int pass = 0; pass < 10; ++pass) bench.peer.pump();
    // Further pumps deliver the late answer, yet neither indication reports again.
    EXPECT_EQ(bench.outcomes, std::vector<std::string>{"second failure"});
    // only the first GET and nothing the late answer might have set off
    EXPECT_EQ(bench.sent(), std::vector<Bytes>{GET});
}

TEST(FirmwareUpgradeIndicatorTest, EmptyCallbacksThrow) {
    IndicatorBench bench;
    EXPECT_THROW(bench.indicator.start(true, {}, [] {}), std::invalid_argument);
    EXPECT_THROW(bench.indicator.start(false, [] {}, {}), std::invalid_argument);
    // Nothing was queued on the centre, so a rejected start sends no message.
    EXPECT_EQ(bench.centre->queued(1), 0u);
}

// A start refused for an empty callback is no new indication: the one that
// waits to send its SET again goes on and reports.
TEST(FirmwareUpgradeIndicatorTest, RefusedStartLeavesARunningIndicationAlone) {
    IndicatorBench bench;
    bench.peer.answer(INDICATE, answer(true, true));
    bench.peer.answer(INDICATE, answer(true, false));
    bench.start(false);
    // SET_OFF answered with state on does not match, so the indication waits to retry rather than
    // reporting.
    bench.peer.pump();  // the state differs: the retry timer runs
    ASSERT_TRUE(bench.outcomes.empty());
    EXPECT_THROW(bench.indicator.start(true, {}, [] {}), std::invalid_argument);
    bench.run();
    EXPECT_EQ(bench.outcomes, std::vector<std::string>{"success"});
    // The refused start sent nothing: the only sends are the first SET_OFF and its retry, answered
    // with a match.
    EXPECT_EQ(bench.sent(), (std::vector<Bytes>{SET_OFF, SET_OFF}));
}

}  // namespace
}  // namespace kelo
