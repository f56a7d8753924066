/*
 * Tests ControlCentre, which turns incoming control messages into typed commands for per-type
 * handlers and queues outgoing commands for framing. A message starts with three header bytes: the
 * top two bits of the first hold the kind (0 GET, 2 RESPONSE, 3 ERROR), its low six bits the
 * service, and the next two the command id, high byte first; so 0x82 0x01 0x05 is service 2, id
 * 261. Problems go to an observer instead of throwing. Handlers may be replaced, removed by token,
 * or outrun by an interceptor that sees each message first and a fallback that takes what no
 * handler took.
 */
#include "vesk/zephon/ControlCentre.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/ControlCentrePeer.h"
#include "fixtures/RecordingNotifier.h"
#include "vesk/zephon/BasicStdVectorBuffer.h"
#include "vesk/zephon/control/ProductTypeCommand.h"
#include "vesk/zephon/control/SerialNumberCommand.h"
#include "vesk/zephon/control/SoftwareResetCommand.h"
#include "vesk/zephon/control/SoftwareVersionCommand.h"

namespace vesk::zephon {
namespace {

using Bytes = std::vector<std::uint8_t>;
using control::Mode;
using control::ProductTypeCommand;
using control::SerialNumberCommand;
using control::SoftwareResetCommand;
using control::SoftwareVersionCommand;
using kelo::test::takeOutgoing;

// Records what the control centre reports, as one readable line per report.
class RecordingObserver : public ControlCentre::Observer {
public:
    // Each observer call adds one line, so a test can compare the exact sequence of reports.
    void handlerReplaced(std::uint8_t service, std::uint16_t commandId) override {
        reports.push_back("replaced " + std::to_string(service) + " " + std::to_string(commandId));
    }
    void unsupportedService(std::uint8_t service) override {
        reports.push_back("unsupported " + std::to_string(service));
    }
    void unhandledMessage(std::uint8_t service, std::uint16_t commandId) override {
        reports.push_back("unhandled " + std::to_string(service) + " " + std::to_string(commandId));
    }
    void malformedMessage() override { reports.push_back("malformed"); }

    std::vector<std::string> reports;
};

// Passes the vector's bytes and their count as one message.
void dispatch(ControlCentre& centre, const Bytes& message) {
    centre.dispatch(message.data(), static_cast<std::uint32_t>(message.size()));
}

// Builds a command of type C carrying the given kind.
template <class C>
std::unique_ptr<C> command(Mode kind) {
    return std::make_unique<C>(kind);
}

class ControlCentreTest : public ::testing::Test {
protected:
    ControlCentreTest() { centre.setObserver(&observer); }

    // Registers a handler for C that keeps every command it receives.
    template <class C>
    std::shared_ptr<std::vector<std::unique_ptr<C>>> collect() {
        auto received = std::make_shared<std::vector<std::unique_ptr<C>>>();
        centre.setHandler<C>([received](std::unique_ptr<C>&& command) { received->push_back(std::move(command)); });
        return received;
    }

    ControlCentre centre;
    RecordingObserver observer;
};

// Each case uses a fresh centre and observer so reports do not pile up across cases. Fewer than
// three bytes are malformed; three bytes are a whole message with an empty body; services 7 and 63
// are unsupported; service 6 is supported but has nothing registered; id 0x0105 = 261 of service 2
// has no handler.
TEST_F(ControlCentreTest, HeaderChecksComeBeforeAnyHandler) {
    struct Case {
        const char* name;
        Bytes message;
        std::vector<std::string> reports;
        std::size_t delivered;
    } cases[] = {
        {"two bytes are malformed", {0x82, 0x00}, {"malformed"}, 0},
        {"nothing at all is malformed", {}, {"malformed"}, 0},
        {"three bytes are a message with an empty body", {0x82, 0x00, 0x05}, {}, 1},
        {"service 7 is not supported", {0x07, 0x00, 0x05}, {"unsupported 7"}, 0},
        {"service 63 is not supported", {0x3F, 0x00, 0x05}, {"unsupported 63"}, 0},
        {"service 6 is supported but unhandled", {0x86, 0x00, 0x05}, {"unhandled 6 5"}, 0},
        {"another id of service 2 is unhandled", {0x82, 0x01, 0x05}, {"unhandled 2 261"}, 0},
        {"extra body bytes are ignored", {0x82, 0x00, 0x05, 0xAA, 0xBB}, {}, 1},
    };
    for (const auto& c : cases) {
        ControlCentre centre;
        RecordingObserver observer;
        centre.setObserver(&observer);
        std::size_t delivered = 0;
        centre.setHandler<SoftwareResetCommand>([&](std::unique_ptr<SoftwareResetCommand>&&) { ++delivered; });
        dispatch(centre, c.message);
        EXPECT_EQ(observer.reports, c.reports) << c.name;
        EXPECT_EQ(delivered, c.delivered) << c.name;
    }
}

TEST_F(ControlCentreTest, ShortBodyDropsAnAnswerButNotAnError) {
    const auto received = collect<ProductTypeCommand>();
    // RESPONSE of product type needs six body bytes; five arrive
    dispatch(centre, {0x82, 0x00, 0x14, 0x00, 0x98, 0x00, 0x00, 0x00});
    EXPECT_TRUE(received->empty());
    EXPECT_EQ(observer.reports, std::vector<std::string>{"malformed"});

    // the same shortfall in an ERROR answering a RESPONSE still reaches the handler
    dispatch(centre, {0xC2, 0x00, 0x14, 0x08, 0x02, 0x01, 0x02, 0x03, 0x04, 0x00, 0x98, 0x00, 0x00, 0x00});
    ASSERT_EQ(received->size(), 1u);
    const ProductTypeCommand& error = *received->front();
    EXPECT_EQ(error.kind, Mode::ERROR);
    EXPECT_EQ(error.errorCode, 8);
    EXPECT_EQ(error.innerKind, Mode::RESPONSE);
    EXPECT_EQ(error.errorDetail, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(error.productType, ProductTypeId::OSTREL_2_CONTROL_POD);
    EXPECT_EQ(observer.reports.size(), 1u);
}

// Fields the message does not reach keep their defaults: code 0, inner kind ERROR, and a zeroed
// detail. With only three of the four detail bytes present, the detail stays all zero: a partial
// detail is not written.
TEST_F(ControlCentreTest, ErrorHeaderCutShortKeepsTheMissingFieldsAtTheirStart) {
    struct Case {
        const char* name;
        Bytes message;
        std::uint8_t errorCode;
        Mode innerKind;
    } cases[] = {
        {"no header at all", {0xC2, 0x00, 0x14}, 0, Mode::ERROR},
        {"code only", {0xC2, 0x00, 0x14, 0x04}, 4, Mode::ERROR},
        {"code, inner kind and three detail bytes", {0xC2, 0x00, 0x14, 0x04, 0x00, 0x01, 0x02, 0x03}, 4, Mode::GET},
    };
    for (const auto& c : cases) {
        ControlCentre centre;
        std::unique_ptr<ProductTypeCommand> received;
        centre.setHandler<ProductTypeCommand>(
            [&](std::unique_ptr<ProductTypeCommand>&& command) { received = std::move(command); });
        dispatch(centre, c.message);
        ASSERT_TRUE(received) << c.name;
        EXPECT_EQ(received->errorCode, c.errorCode) << c.name;
        EXPECT_EQ(received->innerKind, c.innerKind) << c.name;
        EXPECT_EQ(received->errorDetail, (std::array<std::uint8_t, 4>{})) << c.name;
    }
}

// An ERROR whose inner kind is ERROR, or no kind at all, has no body: the
// fields after the error header are not read, and none are written.
TEST_F(ControlCentreTest, ErrorInsideAnErrorHasNoBody) {
    // Inner kind 3 is ERROR itself; 4, 0x7F and 0xFF name no kind. The five bytes after the error
    // header would hold a version if they were read.
    for (const std::uint8_t innerKind : {std::uint8_t{3}, std::uint8_t{4}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
        ControlCentre centre;
        std::unique_ptr<SoftwareVersionCommand> received;
        centre.setHandler<SoftwareVersionCommand>(
            [&](std::unique_ptr<SoftwareVersionCommand>&& command) { received = std::move(command); });
        dispatch(centre, {0xC2, 0x00, 0x03, 0x02, innerKind, 0, 0, 0, 0, 0x03, 0x31, 0x00, 0x12, 0x34});
        ASSERT_TRUE(received) << int(innerKind);
        EXPECT_EQ(static_cast<std::uint8_t>(received->innerKind), innerKind);
        EXPECT_EQ(received->major, 0);
        EXPECT_EQ(received->reserved, 0);

        // sent back as it came, it is the header alone
        auto echo = std::make_unique<SoftwareVersionCommand>(*received);
        echo->major = 9;
        ASSERT_TRUE(centre.send(echo, 1));
        EXPECT_EQ(takeOutgoing(centre), (Bytes{0xC2, 0x00, 0x03, 0x02, innerKind, 0, 0, 0, 0})) << int(innerKind);
    }
}

// Registering again for the same type replaces the earlier handler, and the observer is told which
// service and id were taken over.
TEST_F(ControlCentreTest, NewestRegistrationWins) {
    int first = 0;
    int second = 0;
    centre.setHandler<SoftwareResetCommand>([&](std::unique_ptr<SoftwareResetCommand>&&) { ++first; });
    centre.setHandler<SoftwareResetCommand>([&](std::unique_ptr<SoftwareResetCommand>&&) { ++second; });
    dispatch(centre, {0x82, 0x00, 0x05});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(observer.reports, std::vector<std::string>{"replaced 2 5"});
}

TEST_F(ControlCentreTest, EmptyHandlerIsRefused) {
    EXPECT_THROW(centre.setHandler<SoftwareResetCommand>(nullptr), std::invalid_argument);
}

// A handler that registers its own id again while it runs (as a command
// exchange restarted from its callback does) must not destroy itself: its
// captures stay usable until it returns.
TEST_F(ControlCentreTest, HandlerMayReplaceItselfWhileItRuns) {
    std::vector<std::string> seen;
    // The string is long enough to sit in heap memory, so reading it after the handler was
    // destroyed would touch freed memory.
    const std::string label = "first handler, with a label long enough to live on the heap";
    std::function<void(std::unique_ptr<SoftwareResetCommand>&&)> second =
        [&seen](std::unique_ptr<SoftwareResetCommand>&&) { seen.push_back("second"); };
    centre.setHandler<SoftwareResetCommand>([this, &seen, label, second](std::unique_ptr<SoftwareResetCommand>&&) {
        centre.setHandler<SoftwareResetCommand>(second);
        // Removing a handler that was never registered, while a dispatch is running, is also
        // allowed.
        centre.removeHandler<ProductTypeCommand>();
        seen.push_back(label);
    });
    dispatch(centre, {0x82, 0x00, 0x05});
    dispatch(centre, {0x82, 0x00, 0x05});
    EXPECT_EQ(seen, (std::vector<std::string>{label, "second"}));
}

// The handler drops the only owner, destroying the centre during its own dispatch; dispatch is
// called through a raw pointer, and the centre must not touch its own state once the handler
// returns.
TEST_F(ControlCentreTest, HandlerMayReleaseTheLastReferenceToTheControlCentre) {
    auto owned = std::make_shared<ControlCentre>();
    ControlCentre* raw = owned.get();
    bool called = false;
    owned->setHandler<SoftwareResetCommand>([&](std::unique_ptr<SoftwareResetCommand>&&) {
        owned.reset();
        called = true;
    });
    dispatch(*raw, {0x82, 0x00, 0x05});
    EXPECT_TRUE(called);
    EXPECT_FALSE(owned);
}

TEST_F(ControlCentreTest, RemovingByTokenLeavesANewerRegistration) {
    int older = 0;
    int newer = 0;
    const auto olderToken =
        centre.setHandler<SoftwareResetCommand>([&](std::unique_ptr<SoftwareResetCommand>&&) { ++older; });
    const auto newerToken =
        centre.setHandler<SoftwareResetCommand>([&](std::unique_ptr<SoftwareResetCommand>&&) { ++newer; });
    EXPECT_NE(olderToken, newerToken);

    // The older token no longer names the current registration, so removing with it leaves the
    // newer handler in place.
    centre.removeHandler<SoftwareResetCommand>(olderToken);
    dispatch(centre, {0x82, 0x00, 0x05});
    EXPECT_EQ(newer, 1);

    // NO_HANDLER matches no registration, so nothing is removed.
    centre.removeHandler<SoftwareResetCommand>(ControlCentre::NO_HANDLER);
    dispatch(centre, {0x82, 0x00, 0x05});
    EXPECT_EQ(newer, 2);

    // With its own token the newer handler goes, and the next message is reported as unhandled.
    centre.removeHandler<SoftwareResetCommand>(newerToken);
    dispatch(centre, {0x82, 0x00, 0x05});
    EXPECT_EQ(newer, 2);
    EXPECT_EQ(older, 0);
    EXPECT_EQ(observer.reports.back(), "unhandled 2 5");
}

TEST_F(ControlCentreTest, RemovingWithoutTokenRemovesWhoeverRegistered) {
    int calls = 0;
    centre.setHandler<SoftwareResetCommand>([&](std::unique_ptr<SoftwareResetCommand>&&) { ++calls; });
    centre.removeHandler<SoftwareResetCommand>();
    // The second removal finds nothing and changes nothing.
    centre.removeHandler<SoftwareResetCommand>();  // nothing left: nothing happens
    dispatch(centre, {0x82, 0x00, 0x05});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(observer.reports, std::vector<std::string>{"unhandled 2 5"});
}

// The interceptor sees every message before any handler, with its kind, service, id and body;
// returning true keeps it from going further. A message no handler takes goes to the fallback,
// which then stands in for the observer's report. Id 0x11 = 17 of service 2 reaches the serial
// number handler after the interceptor passes it on.
TEST_F(ControlCentreTest, InterceptorSeesMessagesFirstAndFallbackTakesTheRest) {
    std::vector<std::string> seen;
    centre.setInterceptor([&](Mode kind, std::uint8_t service, std::uint16_t id, const std::uint8_t* body,
                              std::uint32_t length) {
        seen.push_back("intercept " + std::to_string(int(kind)) + " " + std::to_string(service) + " " +
                       std::to_string(id) + " " + std::string(body, body + length));
        return id == 5;
    });
    centre.setFallbackHandler(
        [&](Mode, std::uint8_t, std::uint16_t id, const std::uint8_t*, std::uint32_t length) {
            seen.push_back("fallback " + std::to_string(id) + " " + std::to_string(length));
        });
    centre.setHandler<SoftwareResetCommand>(
        [&](std::unique_ptr<SoftwareResetCommand>&&) { seen.push_back("handler"); });
    centre.setHandler<SerialNumberCommand>(
        [&](std::unique_ptr<SerialNumberCommand>&&) { seen.push_back("serial handler"); });

    dispatch(centre, {0x42, 0x00, 0x05, 'a'});  // taken by the interceptor
    dispatch(centre, {0x01, 0x00, 0x11, 'b', 'c'});  // service 1: not in the handlers of service 2
    dispatch(centre, {0x02, 0x00, 0x11});  // passed on to the handler
    EXPECT_EQ(seen, (std::vector<std::string>{"intercept 1 2 5 a", "intercept 0 1 17 bc", "fallback 17 2",
                                              "intercept 0 2 17 ", "serial handler"}));
    EXPECT_TRUE(observer.reports.empty());
}

// The highest queue index leaves first, and each queue keeps its sending order. Indices other than
// 0, 1 and 2 go to queue 1, so the queues hold 2: {6}, 1: {2, 4, 5}, 0: {1, 3}, giving 6, 2, 4, 5,
// 1, 3. Byte 3, the first body byte, carries major.
TEST_F(ControlCentreTest, HighestQueueLeavesFirstAndEachQueueInOrder) {
    auto send = [this](std::uint8_t model, int queue) {
        auto message = command<SoftwareVersionCommand>(Mode::RESPONSE);
        message->major = model;
        ASSERT_TRUE(centre.send(message, queue));
    };
    send(1, 0);
    send(2, 1);
    send(3, 0);
    send(4, 7);   // any other index is queue 1
    send(5, -1);  // so is a negative one
    send(6, 2);
    std::vector<int> order;
    for (Bytes message = takeOutgoing(centre); !message.empty(); message = takeOutgoing(centre)) {
        order.push_back(message[3]);
    }
    EXPECT_EQ(order, (std::vector<int>{6, 2, 4, 5, 1, 3}));
}

TEST_F(ControlCentreTest, NextOutgoingFrameAppendsOneMessageAsControlFrame) {
    kelo::test::RecordingNotifier notifier;
    StdVectorBuffer payload;
    std::uint8_t frameType = 0;
    // With nothing queued, the answer is false and frameType is left as it was.
    EXPECT_FALSE(centre.nextOutgoingFrame(notifier, &frameType, payload));
    EXPECT_EQ(frameType, 0);

    const auto request = command<ProductTypeCommand>(Mode::GET);
    ASSERT_TRUE(centre.send(request, 1));
    ASSERT_TRUE(centre.send(request, 1));
    // Each call takes one message only, so one of the two stays queued, and the frame type written
    // is 0xFF. The payload is the GET header alone: kind 0, service 2 and id 20 give 0x02 0x00
    // 0x14.
    ASSERT_TRUE(centre.nextOutgoingFrame(notifier, &frameType, payload));
    EXPECT_EQ(frameType, 0xFF);
    EXPECT_EQ(Bytes(payload.data(), payload.data() + payload.size()), (Bytes{0x02, 0x00, 0x14}));
    EXPECT_EQ(centre.queued(1), 1u);
    EXPECT_TRUE(notifier.reports().empty());
}

TEST_F(ControlCentreTest, MessageRefusedByThePayloadBufferIsDropped) {
    class RefusingBuffer : public StdVectorBuffer {
    public:
        std::uint8_t* reserve(Notifier&, std::uint32_t) override { return nullptr; }
    } refusing;
    SilentNotifier notifier;
    std::uint8_t frameType = 0;
    const auto request = command<ProductTypeCommand>(Mode::GET);
    ASSERT_TRUE(centre.send(request, 1));
    // When the buffer refuses space, the message is dropped from its queue instead of being kept
    // for a later try, and the frame type is left unwritten.
    EXPECT_FALSE(centre.nextOutgoingFrame(notifier, &frameType, refusing));
    EXPECT_EQ(frameType, 0);
    EXPECT_EQ(centre.queued(1), 0u);
}

TEST_F(ControlCentreTest, EmptyCommandSendsNothing) {
    const std::unique_ptr<ProductTypeCommand> none;
    // A null command is refused with false and nothing is queued.
    EXPECT_FALSE(centre.send(none, 1));
    EXPECT_TRUE(takeOutgoing(centre).empty());
}

}  // namespace
}  // namespace vesk::zephon
