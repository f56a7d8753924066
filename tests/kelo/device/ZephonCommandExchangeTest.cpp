/*
 * Checks the exchange that sends one Zephon request through a shared ControlCentre, waits for a
 * reply with the same command id and resends after each time-out up to a limit, reporting one
 * result through the callbacks given to start. ControlCentrePeer stands in for the device: it
 * holds scripted replies per command id, delivers queued requests and their answers on pump, and
 * spins the event loop in runUntil. LogCapture collects the exchange's log lines so their exact
 * text and count can be compared. The cases cover attempt limits, error codes, busy and
 * empty-callback starts, abort, late or foreign replies, destruction, and starting again from a
 * callback.
 */
#include "kelo/device/ZephonCommandExchange.h"

#include <QMetaEnum>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/ControlCentrePeer.h"
#include "fixtures/LogCapture.h"
#include "fixtures/ScopedTimeBase.h"
#include "vesk/zephon/control/FilePutLpdCommand.h"
#include "vesk/zephon/control/HardwareVersionCommand.h"
#include "vesk/zephon/control/IndicateFirmwareUpgradeCommand.h"
#include "vesk/zephon/control/LpdVector.h"
#include "vesk/zephon/control/ProductModelCommand.h"
#include "vesk/zephon/control/ProductTypeCommand.h"
#include "vesk/zephon/control/SerialNumberCommand.h"
#include "vesk/zephon/control/SoftwareResetCommand.h"
#include "vesk/zephon/control/SoftwareResetToBootloaderCommand.h"
#include "vesk/zephon/control/SoftwareVersionCommand.h"
#include "vesk/zephon/control/StoreUserSettingsRecordCommand.h"
#include "vesk/zephon/control/UpgradeableComponentValidityCommand.h"
#include "vesk/zephon/control/UserVerificationCodeCommand.h"

namespace kelo {
namespace {

using vesk::zephon::ControlCentre;
using vesk::zephon::ProductTypeId;
using vesk::zephon::control::Mode;
using vesk::zephon::control::ProductTypeCommand;
using FilePut = vesk::zephon::control::FilePutLpdCommand<vesk::zephon::control::LpdVector<unsigned short>>;
using ProductTypeExchange = ZephonCommandExchange<ProductTypeCommand>;
using FilePutExchange = ZephonCommandExchange<FilePut>;
using Reason = ZephonCommandExchangeBase::FailureReason;
using test::ControlCentrePeer;
using Reply = ControlCentrePeer::Reply;

constexpr std::uint16_t PRODUCT_TYPE = ProductTypeCommand::ID;
// Six-byte body of a product-type answer that the tests expect to read back as
// OSTREL_2_CONTROL_POD.
const ControlCentrePeer::Bytes productType152 = {0x00, 0x98, 0x00, 0x00, 0x00, 0x00};

// Short enough that silent cases end quickly, and only ever counted.
constexpr std::int64_t SHORT = 2;
// Long enough that it never runs out while a test waits for an answer.
constexpr std::int64_t LONG = 60000;

// What one exchange reported.
struct Outcome {
    std::vector<ProductTypeId> responses;
    std::vector<Reason> failures;
    int requestsMade = 0;

    // Responses and failures together; each finished exchange is expected to leave exactly one.
    int reports() const { return static_cast<int>(responses.size() + failures.size()); }
};

// The callbacks write into outcome by reference, so it must outlive the exchange's use of them;
// makeRequest counts one build per attempt and returns a fresh GET each time.
ProductTypeExchange::ExchangeCallbacks recordInto(Outcome& outcome) {
    return {[&outcome] {
                ++outcome.requestsMade;
                return std::make_unique<ProductTypeCommand>(Mode::GET);
            },
            [&outcome](const ProductTypeCommand& answer) { outcome.responses.push_back(answer.productType); },
            [&outcome](Reason reason) { outcome.failures.push_back(reason); }};
}

class ZephonCommandExchangeTest : public ::testing::Test {
protected:
    std::shared_ptr<ControlCentre> centre = std::make_shared<ControlCentre>();
    ControlCentrePeer peer{centre};
    test::LogCapture log;

    // False when runUntil stops before the outcome holds the wanted number of reports.
    bool waitFor(const Outcome& outcome, int reports = 1) {
        return peer.runUntil([&] { return outcome.reports() >= reports; });
    }
    // Gives the event loop time to show what should not happen; asserts nothing about time.
    void settle(std::int64_t timeout) {
        // Each pass waits a little more than one time-out and then delivers whatever the peer
        // holds, so a stray resend or second report has three chances to show.
        for (int pass = 0; pass < 3; ++pass) {
            QTest::qWait(static_cast<int>(timeout) + 5);
            peer.pump();
        }
    }
};

TEST_F(ZephonCommandExchangeTest, SilentDeviceGetsAtLeastOneAndAtMostTheLimitOfSends) {
    struct Case {
        int maxAttempts;
        int sends;
    } cases[] = {{-1000, 1}, {-1, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {10, 10}};
    for (const auto& c : cases) {
        // Each case gets its own centre, peer and log so counts do not carry over; the fixture's
        // members go unused here.
        const auto centre = std::make_shared<ControlCentre>();
        ControlCentrePeer peer(centre);
        test::LogCapture log;
        Outcome outcome;
        ProductTypeExchange exchange(centre, c.maxAttempts, SHORT, SHORT);
        exchange.start(recordInto(outcome));
        ASSERT_TRUE(peer.runUntil([&] { return outcome.reports() > 0; })) << c.maxAttempts;
        settle(SHORT);

        EXPECT_EQ(peer.count(PRODUCT_TYPE), c.sends) << c.maxAttempts;
        EXPECT_EQ(outcome.requestsMade, c.sends) << c.maxAttempts;
        EXPECT_EQ(outcome.failures, std::vector<Reason>{Reason::TIMEOUT}) << c.maxAttempts;
        EXPECT_TRUE(outcome.responses.empty());
        EXPECT_FALSE(exchange.isRunning());
        // The expected text must match the logged line character for character.
        EXPECT_EQ(log.count("Timed out waiting for reseponse to  Product Type"), c.sends) << c.maxAttempts;
        EXPECT_EQ(log.count("Resending."), c.sends - 1) << c.maxAttempts;
        EXPECT_EQ(log.count("Giving Up."), 1) << c.maxAttempts;
    }
}

TEST_F(ZephonCommandExchangeTest, SingleSendLogsTimeOutThenGivesUp) {
    Outcome outcome;
    ProductTypeExchange exchange(centre, 1, SHORT, SHORT);
    exchange.start(recordInto(outcome));
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(log.texts(), (QStringList{"Timed out waiting for reseponse to  Product Type", "Giving Up."}));
}

TEST_F(ZephonCommandExchangeTest, TimeOutsRunOnTheProgramTimeBase) {
    // the file transfer's values: 3 attempts, 10000 ms, then 250 ms
    test::ScopedTimeBase scale(250);
    Outcome outcome;
    // The first time-out here is 10000 ms and each later one 250 ms, both read through the time
    // base that ScopedTimeBase sets.
    ProductTypeExchange exchange(centre, 3, 10000, 250);
    exchange.start(recordInto(outcome));
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(peer.count(PRODUCT_TYPE), 3);
    EXPECT_EQ(log.texts(), (QStringList{"Timed out waiting for reseponse to  Product Type", "Resending.",
                                        "Timed out waiting for reseponse to  Product Type", "Resending.",
                                        "Timed out waiting for reseponse to  Product Type", "Giving Up."}));
}

TEST_F(ZephonCommandExchangeTest, ResponseEndsTheExchangeOnce) {
    // The scripted reply is delivered twice for the one request.
    peer.answer(PRODUCT_TYPE, Reply::response(productType152).duplicated());
    Outcome outcome;
    ProductTypeExchange exchange(centre, 10, SHORT, SHORT);
    exchange.start(recordInto(outcome));
    EXPECT_EQ(peer.pump(), 1);  // the request left inside start and is answered twice
    EXPECT_EQ(outcome.responses, std::vector<ProductTypeId>{ProductTypeId::OSTREL_2_CONTROL_POD});
    EXPECT_FALSE(exchange.isRunning());
    // No resend follows, the duplicate brings no second report, and a clean answer logs nothing.
    settle(SHORT);
    EXPECT_EQ(peer.count(PRODUCT_TYPE), 1);
    EXPECT_EQ(outcome.reports(), 1);
    EXPECT_TRUE(log.texts().isEmpty());
}

TEST_F(ZephonCommandExchangeTest, ErrorCodeChoosesTheFailure) {
    struct Case {
        std::uint8_t code;
        Reason reason;
        const char* line;
    } cases[] = {
        {0, Reason::ZEPHON_ERROR, "Received error NONE to Product Type"},
        {1, Reason::ZEPHON_ERROR, "Received error UNKNOWN_FRAME_TYPE to Product Type"},
        {4, Reason::UNAUTHORISED, "Received error UNAUTHORISED to Product Type"},
        {8, Reason::ZEPHON_ERROR, "Received error FAILED to Product Type"},
        {10, Reason::ZEPHON_ERROR, "Received error UNSUPPORTED_OPERATION to Product Type"},
        {11, Reason::ZEPHON_ERROR, "Received error ?INVALID_ZEPHON_ERROR? to Product Type"},
        {255, Reason::ZEPHON_ERROR, "Received error ?INVALID_ZEPHON_ERROR? to Product Type"},
    };
    // Only code 4 maps to UNAUTHORISED; every other code, including values past the named ones
    // such as 11 and 255, gives ZEPHON_ERROR, and the log shows unknown codes as
    // ?INVALID_ZEPHON_ERROR?.
    for (const auto& c : cases) {
        const auto centre = std::make_shared<ControlCentre>();
        ControlCentrePeer peer(centre);
        test::LogCapture log;
        peer.answer(PRODUCT_TYPE, Reply::error(c.code));
        Outcome outcome;
        ProductTypeExchange exchange(centre, 10, LONG, LONG);
        exchange.start(recordInto(outcome));
        // One pump is enough: an error ends the exchange at once, although ten attempts and long
        // time-outs remain.
        peer.pump();
        EXPECT_EQ(outcome.failures, std::vector<Reason>{c.reason}) << int(c.code);
        EXPECT_EQ(log.texts(), QStringList{c.line}) << int(c.code);
        EXPECT_FALSE(exchange.isRunning());
    }
}

TEST_F(ZephonCommandExchangeTest, ShortAnswerIsNoAnswerButShortErrorIs) {
    // five of the six body bytes: never reaches the exchange, which sends again
    peer.answer(PRODUCT_TYPE, Reply::response({0x00, 0x98, 0x00, 0x00, 0x00}));
    // The cut-short error is still read and ends the exchange as UNAUTHORISED, so only two of the
    // three allowed sends happen.
    peer.answer(PRODUCT_TYPE, Reply::raw({0xC2, 0x00, 0x14, 0x04}));  // error header cut short
    Outcome outcome;
    ProductTypeExchange exchange(centre, 3, SHORT, SHORT);
    exchange.start(recordInto(outcome));
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(peer.count(PRODUCT_TYPE), 2);
    EXPECT_EQ(outcome.failures, std::vector<Reason>{Reason::UNAUTHORISED});
}

TEST_F(ZephonCommandExchangeTest, StartWhileRunningIsRefusedToTheNewCallerOnly) {
    Outcome running;
    Outcome refused;
    ProductTypeExchange exchange(centre, 10, LONG, LONG);
    exchange.start(recordInto(running));
    // The refusal reaches the second caller's onFailure before start returns, and its makeRequest
    // is never called.
    exchange.start(recordInto(refused));
    EXPECT_EQ(refused.failures, std::vector<Reason>{Reason::BUSY});  // before start returned
    EXPECT_EQ(refused.requestsMade, 0);
    EXPECT_TRUE(log.contains("Attempt to start while busy"));
    EXPECT_TRUE(exchange.isRunning());

    // The first exchange carries on and gets its answer, while refused still holds only its BUSY.
    peer.answer(PRODUCT_TYPE, Reply::response(productType152));
    peer.pump();
    EXPECT_EQ(running.responses, std::vector<ProductTypeId>{ProductTypeId::OSTREL_2_CONTROL_POD});
    EXPECT_TRUE(running.failures.empty());
    EXPECT_EQ(refused.reports(), 1);
}

TEST_F(ZephonCommandExchangeTest, EmptyCallbackThrowsAndLeavesARunningExchangeAlone) {
    Outcome running;
    ProductTypeExchange exchange(centre, 10, LONG, LONG);
    exchange.start(recordInto(running));
    // Each pass empties one of makeRequest, onResponse and onFailure in turn.
    for (int missing = 0; missing < 3; ++missing) {
        Outcome other;
        auto callbacks = recordInto(other);
        if (missing == 0) callbacks.makeRequest = nullptr;
        if (missing == 1) callbacks.onResponse = nullptr;
        if (missing == 2) callbacks.onFailure = nullptr;
        try {
            // A missing callback throws even while busy, and other gets no BUSY report, so the
            // empty check comes before the busy check.
            exchange.start(callbacks);
            ADD_FAILURE() << "no exception for missing callback " << missing;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Handler functor can not be null");
        }
        EXPECT_EQ(other.reports(), 0);
    }
    // The running exchange is untouched by the refused starts and reports ABORTED to its own
    // callbacks once aborted.
    EXPECT_TRUE(exchange.isRunning());
    exchange.abort();
    EXPECT_EQ(running.failures, std::vector<Reason>{Reason::ABORTED});
}

TEST_F(ZephonCommandExchangeTest, EmptyCallbackThrowsWhenIdleToo) {
    ProductTypeExchange exchange(centre, 10, LONG, LONG);
    // Default callbacks are all empty, so start throws before building or queueing any request.
    EXPECT_THROW(exchange.start({}), std::invalid_argument);
    EXPECT_EQ(peer.pump(), 0);
}

TEST_F(ZephonCommandExchangeTest, AbortReportsOnceAndOnlyWhileRunning) {
    Outcome outcome;
    ProductTypeExchange exchange(centre, 10, SHORT, SHORT);
    // Abort on an idle exchange reports nothing.
    exchange.abort();
    EXPECT_EQ(outcome.reports(), 0);

    exchange.start(recordInto(outcome));
    exchange.abort();
    // A second abort reports nothing more, and no resend follows the first.
    exchange.abort();
    EXPECT_EQ(outcome.failures, std::vector<Reason>{Reason::ABORTED});
    settle(SHORT);
    EXPECT_EQ(peer.count(PRODUCT_TYPE), 1);
    EXPECT_EQ(outcome.reports(), 1);
}

TEST_F(ZephonCommandExchangeTest, ReplyAfterTheEndIsIgnored) {
    struct Case {
        const char* name;
        bool abort;
    } cases[] = {{"after a time-out", false}, {"after an abort", true}};
    for (const auto& c : cases) {
        const auto centre = std::make_shared<ControlCentre>();
        ControlCentrePeer peer(centre);
        Outcome outcome;
        ProductTypeExchange exchange(centre, 1, SHORT, SHORT);
        // late(1000000) holds the reply back far longer than the test runs, so the exchange ends
        // by its single time-out or by the abort.
        peer.answer(PRODUCT_TYPE, Reply::response(productType152).late(1000000));
        exchange.start(recordInto(outcome));
        peer.pump();
        if (c.abort) exchange.abort();
        ASSERT_TRUE(peer.runUntil([&] { return outcome.reports() > 0; })) << c.name;
        // A response and an error injected after the end reach no callback.
        peer.inject({0x82, 0x00, 0x14, 0x00, 0x98, 0x00, 0x00, 0x00, 0x00});
        peer.inject({0xC2, 0x00, 0x14, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00});
        EXPECT_EQ(outcome.reports(), 1) << c.name;
        EXPECT_TRUE(outcome.responses.empty()) << c.name;
    }
}

TEST_F(ZephonCommandExchangeTest, LateReplyToAnEndedExchangeAnswersTheNextOne) {
    // late(1) holds the answer back for one pump only.
    peer.answer(PRODUCT_TYPE, Reply::response(productType152).late(1));
    Outcome first;
    ProductTypeExchange exchange(centre, 10, LONG, LONG);
    exchange.start(recordInto(first));
    peer.pump();  // taken, answer held back
    exchange.abort();

    Outcome second;
    // The answer held back from the aborted request is taken by the new exchange, so replies are
    // matched by command id, not by request.
    exchange.start(recordInto(second));
    peer.pump();  // the held-back answer arrives now
    EXPECT_EQ(first.failures, std::vector<Reason>{Reason::ABORTED});
    EXPECT_EQ(second.responses, std::vector<ProductTypeId>{ProductTypeId::OSTREL_2_CONTROL_POD});
}

TEST_F(ZephonCommandExchangeTest, RequestFromTheOtherSideIsNoAnswer) {
    Outcome outcome;
    ProductTypeExchange exchange(centre, 2, SHORT, SHORT);
    exchange.start(recordInto(outcome));
    // Requests from the peer carrying the same command id are not replies; the exchange keeps
    // waiting and ends after two sends with TIMEOUT.
    peer.inject({0x02, 0x00, 0x14});                                      // GET
    peer.inject({0x42, 0x00, 0x14, 0x00, 0x98, 0x00, 0x00, 0x00, 0x00});  // SET
    EXPECT_TRUE(exchange.isRunning());
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(outcome.failures, std::vector<Reason>{Reason::TIMEOUT});
    EXPECT_EQ(peer.count(PRODUCT_TYPE), 2);
}

TEST_F(ZephonCommandExchangeTest, RequestThatIsNotBuiltIsAskedForAtEveryAttempt) {
    int built = 0;
    FilePutExchange exchange(centre, 3, SHORT, SHORT);
    std::vector<Reason> failures;
    // makeRequest returning null sends nothing yet still uses up an attempt, so it is called once
    // per attempt and the exchange times out after three.
    exchange.start({[&]() -> std::unique_ptr<FilePut> {
                        ++built;
                        return nullptr;
                    },
                    [](const FilePut&) {}, [&](Reason reason) { failures.push_back(reason); }});
    EXPECT_EQ(centre->queued(1), 0u);
    ASSERT_TRUE(peer.runUntil([&] { return !failures.empty(); }));
    EXPECT_EQ(built, 3);
    EXPECT_EQ(failures, std::vector<Reason>{Reason::TIMEOUT});
    EXPECT_EQ(peer.count(FilePut::ID), 0);
}

// A request the control centre refuses to write would be refused at every
// attempt: the exchange ends after the first with ZEPHON_ERROR, reported
// from the event loop rather than inside start, and never times out.
TEST_F(ZephonCommandExchangeTest, RequestThatCannotBeWrittenFailsAfterOneAttempt) {
    int built = 0;
    FilePutExchange exchange(centre, 3, LONG, LONG);
    std::vector<Reason> failures;
    exchange.start({[&] {
                        ++built;
                        auto put = std::make_unique<FilePut>(Mode::SET);
                        put->data.assign(65536, 0);  // too long for its length field
                        return put;
                    },
                    [](const FilePut&) {}, [&](Reason reason) { failures.push_back(reason); }});
    // The failure is not reported inside start but later, from the event loop.
    EXPECT_TRUE(failures.empty());
    ASSERT_TRUE(peer.runUntil([&] { return !failures.empty(); }));
    // No second request is built once writing failed, although three attempts are allowed.
    EXPECT_EQ(built, 1);
    EXPECT_EQ(failures, std::vector<Reason>{Reason::ZEPHON_ERROR});
    EXPECT_FALSE(exchange.isRunning());
    EXPECT_EQ(centre->queued(1), 0u);
    EXPECT_EQ(peer.count(FilePut::ID), 0);
    EXPECT_EQ(log.texts(), QStringList{"Cannot write request for File Put LPD"});
}

TEST_F(ZephonCommandExchangeTest, DestroyedWhileRunningReportsNothingAndLeavesNoHandler) {
    struct Observer : ControlCentre::Observer {
        void handlerReplaced(std::uint8_t, std::uint16_t) override {}
        void unsupportedService(std::uint8_t) override {}
        // Collects the command ids the centre received with no registered handler.
        void unhandledMessage(std::uint8_t, std::uint16_t commandId) override { unhandled.push_back(commandId); }
        void malformedMessage() override {}
        std::vector<std::uint16_t> unhandled;
    } observer;
    centre->setObserver(&observer);
    Outcome outcome;
    {
        ProductTypeExchange exchange(centre, 10, SHORT, SHORT);
        // The exchange is destroyed right after its first send, while still waiting.
        exchange.start(recordInto(outcome));
    }
    settle(SHORT);
    peer.inject({0x82, 0x00, 0x14, 0x00, 0x98, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(outcome.reports(), 0);
    EXPECT_EQ(peer.count(PRODUCT_TYPE), 1);
    // The late answer finds no handler and goes to the observer as unhandled, so destruction
    // removed the registration and reported nothing.
    EXPECT_EQ(observer.unhandled, std::vector<std::uint16_t>{PRODUCT_TYPE});
    // Cleared before observer goes out of scope.
    centre->setObserver(nullptr);
}

// Destroying an older exchange must not take away the registration of a newer
// exchange of the same command on the same control centre.
TEST_F(ZephonCommandExchangeTest, DestroyingAnOlderExchangeKeepsTheNewerOnesHandler) {
    Outcome older;
    Outcome newer;
    auto first = std::make_unique<ProductTypeExchange>(centre, 10, LONG, LONG);
    ProductTypeExchange second(centre, 10, LONG, LONG);
    first->start(recordInto(older));
    // Both exchanges register for the same command id; the older is aborted before the newer
    // starts.
    first->abort();
    second.start(recordInto(newer));
    // The older exchange's destructor runs while the newer one is waiting on the same id.
    first.reset();

    peer.answer(PRODUCT_TYPE, Reply::response(productType152));
    peer.pump();
    EXPECT_EQ(newer.responses, std::vector<ProductTypeId>{ProductTypeId::OSTREL_2_CONTROL_POD});
    EXPECT_EQ(older.failures, std::vector<Reason>{Reason::ABORTED});
}

// The file transfer starts the exchange again from its own callbacks: the next
// chunk on an answer, an offset query on a failure.
TEST_F(ZephonCommandExchangeTest, CallbackMayStartTheExchangeAgainAtOnce) {
    // The scripted replies are used in order, one per send: a response, error 8, another response,
    // then silence.
    peer.answer(FilePut::ID, Reply::response({0x2A, 0xF8, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}));
    peer.answer(FilePut::ID, Reply::error(8));
    peer.answer(FilePut::ID, Reply::response({0x2A, 0xF8, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00}));
    peer.answer(FilePut::ID, Reply::silence());

    FilePutExchange exchange(centre, 1, SHORT, SHORT);
    std::vector<std::string> events;
    // put calls itself through the std::function captured by reference, so each callback can start
    // the next request on the same exchange.
    std::function<void(std::uint32_t)> put = [&](std::uint32_t offset) {
        exchange.start({[offset] {
                            auto request = std::make_unique<FilePut>(Mode::SET);
                            request->fileId = vesk::quorvel::FileId::CONTROL_POD_FIRMWARE;
                            request->offset = offset;
                            request->data.assign({0xAB});
                            return request;
                        },
                        [&](const FilePut& answer) {
                            events.push_back("offset " + std::to_string(answer.offset));
                            put(answer.offset);
                        },
                        [&, offset](Reason reason) {
                            events.push_back("failure " + std::to_string(reason));
                            // Reasons print as their values, ZEPHON_ERROR as 2 and TIMEOUT as 3;
                            // after the error the same offset is sent again.
                            if (reason == Reason::ZEPHON_ERROR) put(offset);
                        }});
    };
    put(0);
    ASSERT_TRUE(peer.runUntil([&] { return events.size() == 4; }));
    settle(SHORT);
    // Trace: offset 0 is answered with 1; offset 1 meets the error and is sent again; that resend
    // is answered with 2; offset 2 meets silence and times out after its one attempt.
    EXPECT_EQ(events, (std::vector<std::string>{"offset 1", "failure 2", "offset 2", "failure 3"}));
    EXPECT_EQ(peer.count(FilePut::ID), 4);
    EXPECT_EQ(log.count("Giving Up."), 1);  // the replaced time-out handlers are gone
    // Starting again from inside a callback must not count as busy.
    EXPECT_FALSE(log.contains("Attempt to start while busy"));
}

TEST_F(ZephonCommandExchangeTest, CallbackMayDestroyTheExchange) {
    auto exchange = std::make_unique<ProductTypeExchange>(centre, 10, LONG, LONG);
    bool answered = false;
    exchange->start({[] { return std::make_unique<ProductTypeCommand>(Mode::GET); },
                     [&](const ProductTypeCommand&) {
                         // The exchange is destroyed inside its own response callback; the pointer
                         // is null afterwards.
                         exchange.reset();
                         answered = true;
                     },
                     [](Reason) {}});
    peer.answer(PRODUCT_TYPE, Reply::response(productType152));
    peer.pump();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(exchange);

    auto timingOut = std::make_unique<ProductTypeExchange>(centre, 1, SHORT, SHORT);
    bool failed = false;
    timingOut->start({[] { return std::make_unique<ProductTypeCommand>(Mode::GET); },
                      [](const ProductTypeCommand&) {},
                      [&](Reason) {
                          // The same from the failure callback that the time-out calls.
                          timingOut.reset();
                          failed = true;
                      }});
    ASSERT_TRUE(peer.runUntil([&] { return failed; }));
    EXPECT_FALSE(timingOut);
}

// The lines one silent single-send exchange of command C logs.
template <class C>
QStringList silentExchangeLog() {
    const auto centre = std::make_shared<ControlCentre>();
    ControlCentrePeer peer(centre);
    test::LogCapture log;
    bool ended = false;
    // A limit of 0 still makes one send, so each command logs one time-out line and "Giving Up.".
    ZephonCommandExchange<C> exchange(centre, 0, SHORT, SHORT);
    exchange.start({[] { return std::make_unique<C>(Mode::GET); }, [](const C&) {}, [&](Reason) { ended = true; }});
    peer.runUntil([&] { return ended; });
    return log.texts();
}

TEST_F(ZephonCommandExchangeTest, EveryExchangedCommandLogsItsName) {
    using namespace vesk::zephon::control;
    const std::pair<QStringList, const char*> cases[] = {
        {silentExchangeLog<FilePut>(), "File Put LPD"},
        {silentExchangeLog<ProductTypeCommand>(), "Product Type"},
        {silentExchangeLog<ProductModelCommand>(), "Product Model"},
        {silentExchangeLog<SerialNumberCommand>(), "Serial Number"},
        {silentExchangeLog<SoftwareResetCommand>(), "Software Reset"},
        {silentExchangeLog<HardwareVersionCommand>(), "Hardware Version"},
        {silentExchangeLog<SoftwareVersionCommand>(), "Software Version"},
        {silentExchangeLog<UserVerificationCodeCommand>(), "User Verification Code"},
        {silentExchangeLog<IndicateFirmwareUpgradeCommand>(), "Indicate Firmware Upgrade"},
        {silentExchangeLog<StoreUserSettingsRecordCommand>(), "Store User Settings Record"},
        {silentExchangeLog<SoftwareResetToBootloaderCommand>(), "Software Reset to Bootloader"},
        {silentExchangeLog<UpgradeableComponentValidityCommand>(), "Upgradeable Component Validity"},
    };
    for (const auto& [lines, name] : cases) {
        // Each command's display name follows the time-out text, after its two spaces.
        EXPECT_EQ(lines, (QStringList{QStringLiteral("Timed out waiting for reseponse to  ") + name, "Giving Up."}))
            << name;
    }
}

TEST_F(ZephonCommandExchangeTest, FailureReasonsAreKnownByName) {
    // The keys follow the enum's declared order, which also gives the numbers the restart test
    // prints for each reason.
    const QMetaEnum reasons = QMetaEnum::fromType<ZephonCommandExchangeBase::FailureReason>();
    EXPECT_STREQ(reasons.valueToKey(0), "ABORTED");
    EXPECT_STREQ(reasons.valueToKey(1), "BUSY");
    EXPECT_STREQ(reasons.valueToKey(2), "ZEPHON_ERROR");
    EXPECT_STREQ(reasons.valueToKey(3), "TIMEOUT");
    EXPECT_STREQ(reasons.valueToKey(4), "UNAUTHORISED");
    ProductTypeExchange exchange(centre, 1, SHORT, SHORT);
    // The template instance reports its non-template base's class name, since Qt's meta-object
    // system does not handle class templates.
    EXPECT_STREQ(exchange.metaObject()->className(), "kelo::ZephonCommandExchangeBase");
}

}  // namespace
}  // namespace kelo
