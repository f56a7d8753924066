/*
 * Tests the single-command getters and reset requesters against a scripted far end. Each Bench
 * wires a ControlCentre to a ControlCentrePeer, which answers by command id, and to the getter
 * under test. Each start takes a success and a failure callback, and the tests record every call
 * in an Outcome. runOnce and expectReset drive one start to its end and then pump a few more
 * passes, so a second callback would show up. The cases cover how answer bodies are decoded and
 * logged, how errors, short bodies and silence end in failure, which file a File Put answer must
 * name, and how start, abort and restarting from a callback behave.
 */
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "fixtures/ControlCentrePeer.h"
#include "fixtures/LogCapture.h"
#include "kelo/services/FilePutOffsetGetter.h"
#include "kelo/services/HardwareRevisionGetter.h"
#include "kelo/services/ProductTypeGetter.h"
#include "kelo/services/SerialNumberGetter.h"
#include "kelo/services/SoftwareResetToApplicationRequester.h"
#include "kelo/services/SoftwareResetToBootloaderRequester.h"
#include "kelo/services/SoftwareVersionGetter.h"
#include "kelo/services/UserVerificationCodeGetter.h"

namespace kelo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Peer = test::ControlCentrePeer;
using Reply = Peer::Reply;

// Answers come within a pump, so a long first time-out never expires in the
// answered cases; the silent cases use short ones and count requests.
constexpr int ATTEMPTS = 3;
constexpr std::int64_t LONG_MS = 10000;
constexpr std::int64_t SHORT_MS = 5;

// What one start of a getter ended with.
template <typename Value>
struct Outcome {
    std::vector<Value> values;
    int failures = 0;
    // Tests expect exactly one call per start. A count above one means the getter reported twice;
    // zero means it never finished.
    int calls() const { return int(values.size()) + failures; }
};

// One getter on a control centre whose far end answers from a script.
template <class Getter>
struct Bench {
    // Members are initialised in declaration order, so centre exists before peer and getter are
    // given it. The same time-out is passed for both time-out arguments of the getter.
    explicit Bench(std::int64_t timeoutMs = LONG_MS, int attempts = ATTEMPTS)
        : centre(std::make_shared<vesk::zephon::ControlCentre>()),
          peer(centre),
          getter(centre, attempts, timeoutMs, timeoutMs) {}

    template <typename Value>
    void runUntilDone(const Outcome<Value>& outcome) {
        // When the first callback never comes, runUntil returns false. EXPECT_TRUE then fails the
        // test without leaving the function, so the extra passes still run.
        EXPECT_TRUE(peer.runUntil([&] { return outcome.calls() > 0; }));
        // a few more passes show that nothing else follows
        for (int pass = 0; pass < 5; ++pass) peer.pump();
    }

    std::shared_ptr<vesk::zephon::ControlCentre> centre;
    Peer peer;
    Getter getter;
};

// Runs one getter start against one reply and returns what it reported.
template <class Getter, typename Value, typename Start>
Outcome<Value> runOnce(const Reply& reply, std::uint16_t commandId, Start start, int* requests = nullptr) {
    // Always uses SHORT_MS, so silent and short-body cases give up after ATTEMPTS quick time-outs.
    // answerAlways gives every retry the same reply.
    Bench<Getter> bench(SHORT_MS);
    bench.peer.answerAlways(commandId, reply);
    Outcome<Value> outcome;
    start(bench.getter, [&](Value value) { outcome.values.push_back(value); }, [&] { ++outcome.failures; });
    bench.runUntilDone(outcome);
    if (requests != nullptr) *requests = bench.peer.count(commandId);
    return outcome;
}

TEST(ProductTypeGetterTest, ReportsTheTypeAsReceived) {
    struct Case {
        const char* name;
        Reply reply;
        std::optional<int> type;
        QString log;
    };
    // The expected ids equal the first two body bytes read big-endian: 0x00 0x98 gives 152, and
    // 0x00 0xC8 gives 200. Ids without a name still succeed and log the invalid-id text. A body of
    // five bytes instead of six gives up in the same way as silence.
    const Case cases[] = {
        {"control pod", Reply::response({0x00, 0x98, 0x12, 0x34, 0x56, 0x78}), 152,
         "Received product type \"OSTREL_2_CONTROL_POD\""},
        {"unnamed id", Reply::response({0x00, 0x1E, 0x00, 0x00, 0x00, 0x00}), 30,
         "Received product type \"?INVALID_PRODUCT_TYPE_ID?\""},
        {"id beyond the table", Reply::response({0x00, 0xC8, 0x00, 0x00, 0x00, 0x00}), 200,
         "Received product type \"?INVALID_PRODUCT_TYPE_ID?\""},
        {"error answer", Reply::error(8), std::nullopt, "Received error FAILED to Product Type"},
        {"unauthorised", Reply::error(4), std::nullopt, "Received error UNAUTHORISED to Product Type"},
        {"short body", Reply::response({0x00, 0x98, 0x00, 0x00, 0x00}), std::nullopt, "Giving Up."},
        {"silent device", Reply::silence(), std::nullopt, "Giving Up."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        // The start lambda converts the ProductTypeId to int so that Outcome can hold plain
        // values.
        const auto outcome = runOnce<ProductTypeGetter, int>(
            c.reply, 0x14, [](ProductTypeGetter& getter, auto onSuccess, auto onFailure) {
                getter.start([onSuccess](const vesk::zephon::ProductTypeId& type) { onSuccess(int(type)); },
                             onFailure);
            });
        EXPECT_EQ(outcome.calls(), 1);
        if (c.type) {
            EXPECT_EQ(outcome.values, std::vector<int>{*c.type});
        } else {
            EXPECT_EQ(outcome.failures, 1);
        }
        // On failure, the captured log lines are printed joined by newlines to show what was
        // logged instead.
        EXPECT_TRUE(log.contains(c.log)) << log.texts().join('\n').toStdString();
    }
}

TEST(SerialNumberGetterTest, ReportsThirtyTwoLowerCaseHexDigits) {
    struct Case {
        const char* name;
        Bytes body;
        QString text;
    };
    // Each of the 16 bytes becomes two lower-case hex digits, giving 32 characters. Bytes below
    // 0x10 keep their leading zero, as the counting and all-zero cases show.
    const Case cases[] = {
        {"counting bytes",
         {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F},
         "000102030405060708090a0b0c0d0e0f"},
        {"high digits in lower case",
         {0xAB, 0xCD, 0xEF, 0xFF, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9A},
         "abcdefff10" "00000000000000000000" "9a"},
        {"all zero", Bytes(16, 0x00), "00000000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        const auto outcome = runOnce<SerialNumberGetter, QString>(
            Reply::response(c.body), 0x11,
            [](SerialNumberGetter& getter, auto onSuccess, auto onFailure) { getter.start(onSuccess, onFailure); });
        EXPECT_EQ(outcome.values, std::vector<QString>{c.text});
        // Exactly one log line is expected, quoting the same text that was reported.
        EXPECT_EQ(log.texts(), QStringList{"Received device serial number \"" + c.text + "\""});
    }
}

TEST(SoftwareVersionGetterTest, ReportsMajorMinorPatchAndIgnoresTheFurtherField) {
    test::LogCapture log;
    // The first three body bytes are major, minor and patch: 0x01 0x4F 0x00 gives 1.79.0. The
    // trailing 0xBE 0xEF show up nowhere in the result or the log.
    const auto outcome = runOnce<SoftwareVersionGetter, QString>(
        Reply::response({0x01, 0x4F, 0x00, 0xBE, 0xEF}), 0x03,
        [](SoftwareVersionGetter& getter, auto onSuccess, auto onFailure) {
            getter.start([onSuccess](Version version) { onSuccess(toString(version)); }, onFailure);
        });
    EXPECT_EQ(outcome.values, std::vector<QString>{"1.79.0"});
    EXPECT_EQ(log.texts(), QStringList{"Received SW Version \"1.79.0\""});
}

TEST(HardwareRevisionGetterTest, ReportsTheRevision) {
    test::LogCapture log;
    // The one-byte body is the revision: 0xC3 is 195, widened to int by the start lambda.
    const auto outcome = runOnce<HardwareRevisionGetter, int>(
        Reply::response({0xC3}), 0x23, [](HardwareRevisionGetter& getter, auto onSuccess, auto onFailure) {
            getter.start([onSuccess](unsigned char revision) { onSuccess(revision); }, onFailure);
        });
    EXPECT_EQ(outcome.values, std::vector<int>{195});
    EXPECT_EQ(log.texts(), QStringList{"Received device hardware revision 195"});
}

TEST(UserVerificationCodeGetterTest, AcceptsCodesUpTo99999) {
    struct Case {
        const char* name;
        Bytes body;
        std::optional<unsigned> code;
        QString log;
    };
    // The four body bytes form a big-endian code: 0x00 0x01 0x86 0x9F is 99999, the highest
    // accepted. Codes of 100000 and above fail, yet the log still shows the number received. Codes
    // with fewer than five digits are logged with leading zeros.
    const Case cases[] = {
        {"zero", {0x00, 0x00, 0x00, 0x00}, 0u, "Received device UVC \"00000\""},
        {"padded to five digits", {0x00, 0x00, 0x00, 0x2A}, 42u, "Received device UVC \"00042\""},
        {"highest", {0x00, 0x01, 0x86, 0x9F}, 99999u, "Received device UVC \"99999\""},
        {"one above", {0x00, 0x01, 0x86, 0xA0}, std::nullopt, "Received device UVC \"100000\""},
        {"far above", {0xFF, 0xFF, 0xFF, 0xFF}, std::nullopt, "Received device UVC \"4294967295\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        const auto outcome = runOnce<UserVerificationCodeGetter, unsigned>(
            Reply::response(c.body), 0x38, [](UserVerificationCodeGetter& getter, auto onSuccess, auto onFailure) {
                getter.start([onSuccess](const UserVerificationCode& code) { onSuccess(code.value()); }, onFailure);
            });
        EXPECT_EQ(outcome.calls(), 1);
        if (c.code) {
            EXPECT_EQ(outcome.values, std::vector<unsigned>{*c.code});
        } else {
            EXPECT_EQ(outcome.failures, 1);
        }
        EXPECT_EQ(log.texts(), QStringList{c.log});
    }
}

// File Put answers: file id (2), offset (4), data length (2), data.
Bytes offsetAnswer(std::uint16_t fileId, std::uint32_t offset) {
    // Writes the file id and the offset big-endian, then a zero data length and no data. For
    // example, offsetAnswer(11000, 4096) gives 2A F8 00 00 10 00 00 00.
    return {std::uint8_t(fileId >> 8), std::uint8_t(fileId),       std::uint8_t(offset >> 24), std::uint8_t(offset >> 16),
            std::uint8_t(offset >> 8), std::uint8_t(offset),       0x00,                       0x00};
}

TEST(FilePutOffsetGetterTest, AsksForTheFileAndReportsItsOffset) {
    Bench<FilePutOffsetGetter> bench;
    // Replies scripted with answer are used in the order given, one per request, unlike
    // answerAlways.
    bench.peer.answer(0x4E, Reply::response(offsetAnswer(11000, 4096)));
    Outcome<unsigned> outcome;
    bench.getter.start([&](const unsigned& offset) { outcome.values.push_back(offset); },
                       [&] { ++outcome.failures; }, vesk::quorvel::FileId::CONTROL_POD_FIRMWARE);
    bench.runUntilDone(outcome);
    EXPECT_EQ(outcome.values, std::vector<unsigned>{4096});
    ASSERT_EQ(bench.peer.received().size(), 1u);
    // The request ends with 0x2A 0xF8, the big-endian form of 11000, which is the file the log
    // message below names for CONTROL_POD_FIRMWARE.
    EXPECT_EQ(bench.peer.received()[0].bytes, (Bytes{0x02, 0x00, 0x4E, 0x2A, 0xF8}));
}

// An answer about another file is not the offset of the file asked for.
TEST(FilePutOffsetGetterTest, AnswerAboutAnotherFileIsNotTaken) {
    struct Case {
        const char* name;
        std::vector<Bytes> answers;
        std::optional<unsigned> offset;
        int requests;
    };
    // In the first case the wrong file costs one request, and the second answer is taken. In the
    // second case every answer names another file until ATTEMPTS (3) requests are used up. The
    // fourth answer, for the right file with offset 1, is therefore never read, and the getter
    // fails.
    const Case cases[] = {
        {"other file, then the right one", {offsetAnswer(11081, 512), offsetAnswer(11000, 2048)}, 2048u, 2},
        {"always another file",
         {offsetAnswer(11081, 512), offsetAnswer(11082, 512), offsetAnswer(0, 512), offsetAnswer(11000, 1)},
         std::nullopt,
         ATTEMPTS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench<FilePutOffsetGetter> bench;
        for (const auto& answer : c.answers) bench.peer.answer(0x4E, Reply::response(answer));
        Outcome<unsigned> outcome;
        test::LogCapture log;
        bench.getter.start([&](const unsigned& offset) { outcome.values.push_back(offset); },
                           [&] { ++outcome.failures; }, vesk::quorvel::FileId::CONTROL_POD_FIRMWARE);
        bench.runUntilDone(outcome);
        EXPECT_EQ(outcome.calls(), 1);
        if (c.offset) {
            EXPECT_EQ(outcome.values, std::vector<unsigned>{*c.offset});
        } else {
            EXPECT_EQ(outcome.failures, 1);
        }
        EXPECT_EQ(bench.peer.count(0x4E), c.requests);
        // Both cases begin with an answer for file 11081, so both must log that it was ignored.
        EXPECT_TRUE(log.contains("Ignoring file put offset of file 11081 while asking for file 11000"));
    }
}

// One reset request as the system makes it (a single send) against one reply.
template <class Requester>
void expectReset(const Reply& reply, bool success, const Bytes& request) {
    SCOPED_TRACE(success ? "expecting success" : "expecting failure");
    // Zero as the attempts argument gives the single send checked below, and SHORT_MS lets the
    // silent case end quickly.
    Bench<Requester> bench(SHORT_MS, 0);
    // The third request byte is the command id the peer answers to, so every request passed in
    // must hold it at index 2.
    bench.peer.answerAlways(request[2], reply);
    Outcome<bool> outcome;
    bench.getter.start([&] { outcome.values.push_back(true); }, [&] { ++outcome.failures; });
    bench.runUntilDone(outcome);
    EXPECT_EQ(outcome.values.size(), success ? 1u : 0u);
    EXPECT_EQ(outcome.failures, success ? 0 : 1);
    ASSERT_EQ(bench.peer.received().size(), 1u);
    EXPECT_EQ(bench.peer.received()[0].bytes, request);
}

TEST(ResetRequesterTest, TimeOutCountsAsSuccessAndAnErrorAsFailure) {
    struct Case {
        const char* name;
        Reply reply;
        bool success;
    };
    // Silence counts as success because a device that restarts may never answer. An error reply is
    // a failure whichever code it carries. Both requesters share these rules and differ only in
    // the command byte, 0x13 or 0x05.
    const Case cases[] = {
        {"answered", Reply::response({}), true},
        {"device restarts without answering", Reply::silence(), true},
        {"refused", Reply::error(8), false},
        {"unauthorised", Reply::error(4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectReset<SoftwareResetToBootloaderRequester>(c.reply, c.success, {0x42, 0x00, 0x13});
        expectReset<SoftwareResetToApplicationRequester>(c.reply, c.success, {0x42, 0x00, 0x05});
    }
}

TEST(ResetRequesterTest, StartWhileRunningFailsAtOnceAndTheRunningRequestGoesOn) {
    Bench<SoftwareResetToBootloaderRequester> bench;
    std::vector<std::string> calls;
    bench.getter.start([&] { calls.push_back("first success"); }, [&] { calls.push_back("first failure"); });
    bench.getter.start([&] { calls.push_back("second success"); }, [&] { calls.push_back("second failure"); });
    // The second start is refused synchronously: its own failure callback runs before any pump,
    // while the first request stays pending.
    EXPECT_EQ(calls, std::vector<std::string>{"second failure"});
    // The reply is scripted only after both starts, so the first request is still waiting when it
    // arrives.
    bench.peer.answer(0x13, Reply::response({}));
    ASSERT_TRUE(bench.peer.runUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls.back(), "first success");
}

TEST(OneCommandGetterTest, AbortWhileWaitingFailsOnceAndTheLateAnswerIsIgnored) {
    Bench<HardwareRevisionGetter> bench;
    // late(3) holds the answer back, so the single pump below does not deliver it and the getter
    // is still waiting when aborted.
    bench.peer.answer(0x23, Reply::response({0x05}).late(3));
    Outcome<int> outcome;
    bench.getter.abort();  // idle: nothing happens
    bench.getter.start([&](unsigned char revision) { outcome.values.push_back(revision); },
                       [&] { ++outcome.failures; });
    bench.peer.pump();
    EXPECT_EQ(outcome.calls(), 0);
    // Aborting while waiting calls the failure callback synchronously, once.
    bench.getter.abort();
    EXPECT_EQ(outcome.failures, 1);
    // The held-back answer can arrive during these passes, and it must produce neither a value nor
    // a second failure.
    for (int pass = 0; pass < 5; ++pass) bench.peer.pump();
    EXPECT_TRUE(outcome.values.empty());
    EXPECT_EQ(outcome.failures, 1);
}

TEST(OneCommandGetterTest, SuccessCallbackMayStartTheGetterAgain) {
    Bench<SoftwareVersionGetter> bench;
    // Two answers are scripted in order: the first start gets 1.2.3, and the restart made from
    // inside its callback gets 4.5.6.
    bench.peer.answer(0x03, Reply::response({0x01, 0x02, 0x03, 0x00, 0x00}));
    bench.peer.answer(0x03, Reply::response({0x04, 0x05, 0x06, 0x00, 0x00}));
    QStringList versions;
    int failures = 0;
    std::function<void(Version)> onVersion = [&](Version version) {
        versions << toString(version);
        // The restart happens inside the success callback, so the getter must accept a new start
        // before its callback returns.
        if (versions.size() == 1) bench.getter.start(onVersion, [&] { ++failures; });
    };
    bench.getter.start(onVersion, [&] { ++failures; });
    ASSERT_TRUE(bench.peer.runUntil([&] { return versions.size() == 2; }));
    EXPECT_EQ(versions, (QStringList{"1.2.3", "4.5.6"}));
    EXPECT_EQ(failures, 0);
}

TEST(OneCommandGetterTest, EmptyCallbacksAreRefused) {
    auto centre = std::make_shared<vesk::zephon::ControlCentre>();
    ProductTypeGetter productType(centre, 1, LONG_MS, LONG_MS);
    SerialNumberGetter serialNumber(centre, 1, LONG_MS, LONG_MS);
    FilePutOffsetGetter offset(centre, 1, LONG_MS, LONG_MS);
    SoftwareResetToApplicationRequester reset(centre, 0, LONG_MS, LONG_MS);
    // An empty callback makes start throw std::invalid_argument, whether it is the success or the
    // failure callback.
    EXPECT_THROW(productType.start({}, [] {}), std::invalid_argument);
    EXPECT_THROW(serialNumber.start([](const QString&) {}, {}), std::invalid_argument);
    EXPECT_THROW(offset.start({}, [] {}, vesk::quorvel::FileId::CONTROL_POD_FIRMWARE), std::invalid_argument);
    EXPECT_THROW(reset.start([] {}, {}), std::invalid_argument);
    // queued(1) on the centre stays 0, so the refused starts left nothing queued.
    EXPECT_EQ(centre->queued(1), 0u);
}

}  // namespace
}  // namespace kelo
