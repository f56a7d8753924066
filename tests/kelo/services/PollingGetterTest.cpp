/*
 * Tests for two polling getters run against a scripted control-centre peer, which plays back
 * queued replies in order and counts the requests it receives. The product-model getter keeps
 * asking while the answer byte is 0. It reports any model from 1 to 254, fails on 255, and gives
 * up after its poll bound. The validity getter asks until the first answer byte is non-zero, and
 * past its bound still reports the last flags as incomplete. Each test builds its own centre, peer
 * and getter, queues answers, calls start, then pumps the peer until a callback runs and checks
 * the request counts and log lines.
 */
#include "kelo/services/ProductModelGetter.h"
#include "kelo/services/UpgradeableComponentValidityGetter.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "fixtures/ControlCentrePeer.h"
#include "fixtures/LogCapture.h"

namespace kelo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Peer = test::ControlCentrePeer;
using Reply = Peer::Reply;

// Command ids that the peer is scripted with and counted by; each getter is expected to send only
// its own id.
constexpr std::uint16_t MODEL = 0x6E;
constexpr std::uint16_t VALIDITY = 0x6F;
// A time limit long enough that no reply or poll timer runs out while a test pumps, so only
// scripted answers and the poll bound end a poll.
constexpr std::int64_t LONG_MS = 10000;

// Validity answer: complete (1), valid flags (4), valid mask (4).
Bytes validity(std::uint8_t complete, std::uint32_t flags, std::uint32_t mask) {
    // Packs the complete byte, then flags and mask most significant byte first, nine bytes in all;
    // validity(1, 5, 7) gives {1, 0, 0, 0, 5, 0, 0, 0, 7}.
    return {complete,           std::uint8_t(flags >> 24), std::uint8_t(flags >> 16), std::uint8_t(flags >> 8),
            std::uint8_t(flags), std::uint8_t(mask >> 24),  std::uint8_t(mask >> 16),  std::uint8_t(mask >> 8),
            std::uint8_t(mask)};
}

// Collects both kinds of model getter callback, so a test can check that exactly one of them ran.
struct ModelOutcome {
    std::vector<int> models;
    int failures = 0;
    // Counts every callback, success or failure; each start must end with exactly one.
    int calls() const { return int(models.size()) + failures; }
};

// The fifth constructor argument, 5, bounds the polls. "never known" queues seven zeros but
// expects five requests and the give-up line. "invalid at once" stops at 255 and never asks for
// the queued 3. The 254 case shows that the highest byte below 255 is still a model.
TEST(ProductModelGetterTest, AsksAgainWhileTheModelIsNotYetKnown) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> answers;
        std::optional<int> model;
        int requests;
        QString lastLine;
    };
    const Case cases[] = {
        {"known after two polls", {0, 0, 3}, 3, 3, "Received product model 3"},
        {"known at once", {1}, 1, 1, "Received product model 1"},
        {"highest model", {254}, 254, 1, "Received product model 254"},
        {"never known", {0, 0, 0, 0, 0, 0, 0}, std::nullopt, 5, "Gave up waiting product model to become valid"},
        {"invalid at once", {255, 3}, std::nullopt, 1, "Received invalid product model"},
        {"invalid after a wait", {0, 255}, std::nullopt, 2, "Received invalid product model"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto centre = std::make_shared<vesk::zephon::ControlCentre>();
        Peer peer(centre);
        // The last argument is 1, so the wait between polls is short and the zero answers are
        // polled through quickly.
        ProductModelGetter getter(centre, 10, LONG_MS, LONG_MS, 5, 1);
        for (const auto answer : c.answers) peer.answer(MODEL, Reply::response({answer}));
        test::LogCapture log;
        ModelOutcome outcome;
        getter.start([&](unsigned char model) { outcome.models.push_back(model); }, [&] { ++outcome.failures; });
        // Pumping stops at the first callback; the five extra pumps below give a stray second
        // callback or an extra request the chance to show up.
        ASSERT_TRUE(peer.runUntil([&] { return outcome.calls() > 0; }));
        for (int pass = 0; pass < 5; ++pass) peer.pump();
        EXPECT_EQ(outcome.calls(), 1);
        if (c.model) {
            EXPECT_EQ(outcome.models, std::vector<int>{*c.model});
        } else {
            EXPECT_EQ(outcome.failures, 1);
        }
        EXPECT_EQ(peer.count(MODEL), c.requests);
        // Only the final log line is compared, so any earlier debug lines from the polls do not
        // matter.
        EXPECT_EQ(log.texts().last(), c.lastLine);
    }
}

// Each time argument is 2, so the second poll, which gets no answer, runs out of time and the
// exchange failure ends the whole poll with the failure callback, not with a further poll.
TEST(ProductModelGetterTest, ExchangeFailureEndsThePoll) {
    auto centre = std::make_shared<vesk::zephon::ControlCentre>();
    Peer peer(centre);
    ProductModelGetter getter(centre, 2, 2, 2, 5, 1);
    peer.answer(MODEL, Reply::response({0}));
    ModelOutcome outcome;
    getter.start([&](unsigned char model) { outcome.models.push_back(model); }, [&] { ++outcome.failures; });
    ASSERT_TRUE(peer.runUntil([&] { return outcome.calls() > 0; }));
    EXPECT_EQ(outcome.failures, 1);
    // one poll answered, then a silent poll with its two sends
    EXPECT_EQ(peer.count(MODEL), 3);
}

// A getter kept for several checks polls the full number of times in each.
TEST(ProductModelGetterTest, EveryStartCountsItsPollsFromZero) {
    // With a bound of 3 and a peer that always answers 0, each check must send exactly three more
    // requests. Cumulative counts of 3, 6 and 9 show that the poll counter is reset on each start,
    // not carried over.
    auto centre = std::make_shared<vesk::zephon::ControlCentre>();
    Peer peer(centre);
    ProductModelGetter getter(centre, 10, LONG_MS, LONG_MS, 3, 1);
    peer.answerAlways(MODEL, Reply::response({0}));
    for (int check = 1; check <= 3; ++check) {
        SCOPED_TRACE(check);
        ModelOutcome outcome;
        getter.start([&](unsigned char model) { outcome.models.push_back(model); }, [&] { ++outcome.failures; });
        ASSERT_TRUE(peer.runUntil([&] { return outcome.calls() > 0; }));
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_EQ(peer.count(MODEL), 3 * check);
    }
}

TEST(ProductModelGetterTest, AbortBetweenPollsEndsSilentlyAndALaterStartWorks) {
    auto centre = std::make_shared<vesk::zephon::ControlCentre>();
    Peer peer(centre);
    // The last argument is LONG_MS, so after the first zero answer the getter sits in its wait
    // between polls, which is where abort is called.
    ProductModelGetter getter(centre, 10, LONG_MS, LONG_MS, 5, LONG_MS);
    peer.answer(MODEL, Reply::response({0}));
    ModelOutcome outcome;
    getter.start([&](unsigned char model) { outcome.models.push_back(model); }, [&] { ++outcome.failures; });
    peer.pump();  // the not-yet answer: now waiting for the poll interval
    getter.abort();
    // An abort during the wait runs neither callback.
    EXPECT_EQ(outcome.calls(), 0);

    peer.answer(MODEL, Reply::response({2}));
    // The same outcome is reused; it is still empty, so the single model 2 can only come from this
    // second start.
    getter.start([&](unsigned char model) { outcome.models.push_back(model); }, [&] { ++outcome.failures; });
    ASSERT_TRUE(peer.runUntil([&] { return outcome.calls() > 0; }));
    EXPECT_EQ(outcome.models, std::vector<int>{2});
}

TEST(ProductModelGetterTest, AbortWhileAskingFailsOnceAndTheLateAnswerIsIgnored) {
    auto centre = std::make_shared<vesk::zephon::ControlCentre>();
    Peer peer(centre);
    ProductModelGetter getter(centre, 10, LONG_MS, LONG_MS, 5, 1);
    // The answer 4 is delayed by two pumps, so the request is still unanswered when abort runs
    // after one pump.
    peer.answer(MODEL, Reply::response({4}).late(2));
    ModelOutcome outcome;
    getter.start([&](unsigned char model) { outcome.models.push_back(model); }, [&] { ++outcome.failures; });
    peer.pump();
    getter.abort();
    for (int pass = 0; pass < 5; ++pass) peer.pump();
    // The abort ends this start with one failure, and when the delayed answer arrives it must not
    // reach the success callback.
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_TRUE(outcome.models.empty());
}

// The failure that an abort causes may start the getter again at once; that
// new start is not the one the abort was meant for and must end with its own
// callback.
TEST(ProductModelGetterTest, StartFromTheFailureCausedByAbortSurvivesTheAbort) {
    auto centre = std::make_shared<vesk::zephon::ControlCentre>();
    Peer peer(centre);
    ProductModelGetter getter(centre, 10, LONG_MS, LONG_MS, 5, 1);
    ModelOutcome aborted;
    ModelOutcome restarted;
    // The failure callback starts the getter again from inside the abort. The test checks that the
    // abort finishes without ending this new start.
    getter.start([&](unsigned char model) { aborted.models.push_back(model); },
                 [&] {
                     ++aborted.failures;
                     getter.start([&](unsigned char model) { restarted.models.push_back(model); },
                                  [&] { ++restarted.failures; });
                 });
    peer.pump();  // the first request is out, unanswered
    getter.abort();
    EXPECT_EQ(aborted.failures, 1);
    // Right after the abort the restarted poll has not ended yet: its request is sent, but no
    // answer is queued.
    EXPECT_EQ(restarted.calls(), 0);

    peer.answer(MODEL, Reply::response({6}));
    ASSERT_TRUE(peer.runUntil([&] { return restarted.calls() > 0; }));
    for (int pass = 0; pass < 5; ++pass) peer.pump();
    EXPECT_EQ(restarted.models, std::vector<int>{6});
    EXPECT_EQ(restarted.failures, 0);
    EXPECT_EQ(aborted.calls(), 1);
    // Two requests: the aborted one and the one from the restart, which is answered with 6 once
    // that answer is queued.
    EXPECT_EQ(peer.count(MODEL), 2);
}

TEST(ProductModelGetterTest, EmptyCallbackThrowsAndBusyStartFailsWithoutDisturbingThePoll) {
    auto centre = std::make_shared<vesk::zephon::ControlCentre>();
    Peer peer(centre);
    ProductModelGetter getter(centre, 10, LONG_MS, LONG_MS, 5, 1);
    // An empty success callback throws before anything is queued on the centre.
    EXPECT_THROW(getter.start({}, [] {}), std::invalid_argument);
    EXPECT_EQ(centre->queued(1), 0u);

    ModelOutcome outcome;
    getter.start([&](unsigned char model) { outcome.models.push_back(model); }, [&] { ++outcome.failures; });
    // Even while a poll is running, an empty failure callback throws rather than being treated as
    // a busy start.
    EXPECT_THROW(getter.start([](unsigned char) {}, {}), std::invalid_argument);
    test::LogCapture log;
    int refused = 0;
    // A start while busy runs only its own failure callback and logs one line; the running poll
    // and its callbacks are untouched, as the model 7 reaching the first success callback shows.
    getter.start([](unsigned char) {}, [&] { ++refused; });
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(log.texts(), QStringList{"Attempt to start while busy"});

    peer.answer(MODEL, Reply::response({7}));
    ASSERT_TRUE(peer.runUntil([&] { return outcome.calls() > 0; }));
    EXPECT_EQ(outcome.models, std::vector<int>{7});
}

// The second case shows that 0x80, not just 1, counts as complete. In the incomplete cases the
// getter still calls the success callback with complete set to false and the flags of the last
// answer. Flags and mask are logged in binary, so 5 is logged as 0b101.
TEST(UpgradeableComponentValidityGetterTest, ReportsTheFlagsOnceTheCheckIsComplete) {
    struct Case {
        const char* name;
        std::vector<Bytes> answers;
        std::uint32_t maxPolls;
        std::tuple<bool, unsigned, unsigned> result;
        int requests;
        QStringList lastLines;
    };
    const Case cases[] = {
        {"complete at once", {validity(1, 5, 7)}, 5, {true, 5, 7}, 1,
         {"Received valid flags 0b101 (valid mask: 0b111)"}},
        {"any non-zero byte is complete", {validity(0, 0, 3), validity(0x80, 3, 3)}, 5, {true, 3, 3}, 2,
         {"Received valid flags 0b11 (valid mask: 0b11)"}},
        {"never complete", std::vector<Bytes>(45, validity(0, 0, 3)), 45, {false, 0, 3}, 45,
         {"Gave up waiting component validity check to complete",
          "Using incomplete received valid flags 0b0 (valid mask: 0b11)"}},
        {"incomplete reports the last answer", {validity(0, 1, 3), validity(0, 2, 3)}, 2, {false, 2, 3}, 2,
         {"Gave up waiting component validity check to complete",
          "Using incomplete received valid flags 0b10 (valid mask: 0b11)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto centre = std::make_shared<vesk::zephon::ControlCentre>();
        Peer peer(centre);
        // The poll bound comes from each case; "never complete" sets it to 45 and queues exactly
        // 45 incomplete answers.
        UpgradeableComponentValidityGetter getter(centre, 10, LONG_MS, LONG_MS, c.maxPolls, 1);
        for (const auto& answer : c.answers) peer.answer(VALIDITY, Reply::response(answer));
        test::LogCapture log;
        std::vector<std::tuple<bool, unsigned, unsigned>> results;
        int failures = 0;
        getter.start([&](bool complete, unsigned flags, unsigned mask) { results.emplace_back(complete, flags, mask); },
                     [&] { ++failures; });
        ASSERT_TRUE(peer.runUntil([&] { return !results.empty() || failures > 0; }));
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(results, (std::vector<std::tuple<bool, unsigned, unsigned>>{c.result}));
        EXPECT_EQ(peer.count(VALIDITY), c.requests);
        // Only the last lines are compared, as many as the case lists: a size of 2 compares the
        // give-up line and the incomplete report.
        EXPECT_EQ(log.texts().mid(log.texts().size() - c.lastLines.size()), c.lastLines);
    }
}

TEST(UpgradeableComponentValidityGetterTest, ErrorAnswerFails) {
    auto centre = std::make_shared<vesk::zephon::ControlCentre>();
    Peer peer(centre);
    UpgradeableComponentValidityGetter getter(centre, 10, LONG_MS, LONG_MS, 5, 1);
    // The first answer is incomplete, so a second request is sent, and its error reply ends the
    // poll with a failure. The success callback fails the test if it is ever reached.
    peer.answer(VALIDITY, Reply::response(validity(0, 0, 1)));
    peer.answer(VALIDITY, Reply::error(4));
    int failures = 0;
    getter.start([](bool, unsigned, unsigned) { FAIL(); }, [&] { ++failures; });
    ASSERT_TRUE(peer.runUntil([&] { return failures > 0; }));
    EXPECT_EQ(peer.count(VALIDITY), 2);
}

}  // namespace
}  // namespace kelo
