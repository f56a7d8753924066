#include "kelo/device/ZephonConnection.h"

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "fixtures/LogCapture.h"
#include "kelo/device/QuorvelDeviceZephonConnection.h"
#include "kelo/device/TunnelDeviceZephonConnection.h"
#include "kelo/device/ZephonCommandExchange.h"
#include "vesk/zephon/control/SerialNumberCommand.h"
#include "vesk/zephon/control/SoftwareVersionCommand.h"

namespace kelo {
namespace {

using test::SimBytes;
using test::SimDirection;
using test::SimPart;
using test::SimulatedDetector;
using vesk::zephon::ControlCentre;
using vesk::zephon::control::Mode;
using vesk::zephon::control::ProductTypeCommand;
using vesk::zephon::control::SerialNumberCommand;
using vesk::zephon::control::SoftwareVersionCommand;
namespace simcommand = test::simcommand;

// A RESPONSE to a product-type request announcing 152.
const SimBytes productType152 = {0x82, 0x00, 0x14, 0x00, 0x98, 0x00, 0x00, 0x00, 0x00};

struct RecordingHandler : FrameHandler {
    std::vector<std::pair<std::uint8_t, QByteArray>> frames;
    void handleFrame(std::uint8_t frameType, const QByteArray& payload) override {
        frames.emplace_back(frameType, payload);
    }
};

class ZephonConnectionTest : public test::DetectorOnBusTest {
protected:
    ZephonConnectionTest() : detector_(plugIn()) {}

    std::shared_ptr<ZephonConnection> connect() {
        return ZephonConnection::create(test::hidLocationOf(*detector_));
    }

    // Product-type answers seen by a handler on a control centre.
    static std::shared_ptr<ControlCentre> countingCentre(int& answers) {
        auto centre = std::make_shared<ControlCentre>();
        centre->setHandler<ProductTypeCommand>(
            [&answers](std::unique_ptr<ProductTypeCommand>&&) { ++answers; });
        return centre;
    }

    std::shared_ptr<SimulatedDetector> detector_;
};

// Tunnel frames carry messages for components behind the device; bytes that
// happen to look like a control message must not reach the control centres.
TEST_F(ZephonConnectionTest, OnlyControlFramesReachTheControlCentres) {
    auto connection = connect();
    int answers = 0;
    auto centre = countingCentre(answers);
    connection->addControlCentre(centre);
    RecordingHandler handler;

    detector_->pushFrame(0xF4, productType152);
    detector_->pushFrame(0xF5, productType152);
    detector_->pushFrame(0xFF, productType152);
    for (int call = 0; call < 3; ++call) connection->process(&handler);

    EXPECT_EQ(answers, 1);
    ASSERT_EQ(handler.frames.size(), 3u);
    EXPECT_EQ(handler.frames[0].first, 0xF4);
    EXPECT_EQ(handler.frames[1].first, 0xF5);
    EXPECT_EQ(handler.frames[2].first, 0xFF);
    EXPECT_EQ(handler.frames[0].second,
              QByteArray(reinterpret_cast<const char*>(productType152.data()),
                         static_cast<int>(productType152.size())));
}

// Two connections on one device share the codec; a frame whose first report
// one connection read and whose second report the other read is whole, and
// reaches both: the asking connection's control centre as well as the other's.
TEST_F(ZephonConnectionTest, FrameSplitBetweenTwoConnectionsOfOneDeviceIsDelivered) {
    // a reply long enough for two reports
    detector_->pod().setHandler(simcommand::SOFTWARE_VERSION, [](const test::SimRequest& request) {
        SimBytes body{3, 1, 4, 0, 0};
        body.resize(90, 0x5A);  // bytes after the body are ignored
        return std::optional<SimBytes>(test::SimPersona::response(request.commandId, body));
    });
    auto first = connect();
    auto second = connect();
    std::vector<int> askingVersions;
    std::vector<int> listeningVersions;
    const auto recording = [](std::vector<int>& versions) {
        auto centre = std::make_shared<ControlCentre>();
        centre->setHandler<SoftwareVersionCommand>(
            [&versions](std::unique_ptr<SoftwareVersionCommand>&& answer) {
                versions.push_back(answer->major * 100 + answer->minor * 10 + answer->patch);
            });
        return centre;
    };
    auto asking = recording(askingVersions);
    first->addControlCentre(asking);
    auto listening = recording(listeningVersions);
    second->addControlCentre(listening);
    asking->send(std::make_unique<SoftwareVersionCommand>(Mode::GET), 1);

    // encode, write, then read the first report; idle both ways after that
    first->process();
    EXPECT_EQ(detector_->device().pendingInputReports(), 1u);
    second->process();

    EXPECT_EQ(askingVersions, std::vector<int>{314});
    EXPECT_EQ(listeningVersions, std::vector<int>{314});
}

// A frame that needs more writes than one pump has passes is finished by the
// next pump on the device, whichever connection runs it, before another frame
// starts: frames never interleave on the wire.
TEST_F(ZephonConnectionTest, LongFrameIsFinishedBeforeAnotherConnectionsFrame) {
    auto first = connect();
    auto second = connect();
    // a product-type request with a long tail the device ignores
    QByteArray longRequest("\x02\x00\x14", 3);
    longRequest.append(QByteArray(400, '\x33'));
    first->send(0xFF, longRequest);
    auto centre = std::make_shared<ControlCentre>();
    second->addControlCentre(centre);
    centre->send(std::make_unique<SoftwareVersionCommand>(Mode::GET), 1);

    first->process();
    second->process();
    second->process();
    second->process();

    const auto requests = detector_->requests(SimPart::POD);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].commandId, simcommand::PRODUCT_TYPE);
    EXPECT_EQ(requests[0].body.size(), 400u);
    EXPECT_EQ(requests[1].commandId, simcommand::SOFTWARE_VERSION);
    EXPECT_TRUE(detector_->frames(SimDirection::FROM_HOST, 0, test::SimLogEntry::Fate::MALFORMED)
                    .empty());
}

TEST_F(ZephonConnectionTest, ProcessStartedFromItsOwnCallbackReturnsAtOnce) {
    auto connection = connect();
    int readsInside = -1;
    auto centre = std::make_shared<ControlCentre>();
    centre->setHandler<ProductTypeCommand>([&](std::unique_ptr<ProductTypeCommand>&&) {
        const int before = bus_->callCount("hid_read");
        connection->process();
        readsInside = bus_->callCount("hid_read") - before;
    });
    connection->addControlCentre(centre);
    detector_->pushFrame(0xFF, productType152);

    connection->process();

    EXPECT_EQ(readsInside, 0);
}

TEST_F(ZephonConnectionTest, CallbackMayReleaseTheLastReferenceToTheConnection) {
    for (const bool tunnelled : {false, true}) {
        SCOPED_TRACE(tunnelled ? "tunnel" : "direct");
        std::shared_ptr<ZephonConnection> connection =
            tunnelled ? ZephonConnection::create(test::talvikLocationOf(*detector_)) : connect();
        ASSERT_TRUE(connection);
        int answers = 0;
        auto centre = std::make_shared<ControlCentre>();
        centre->setHandler<ProductTypeCommand>([&](std::unique_ptr<ProductTypeCommand>&&) {
            ++answers;
            connection.reset();
        });
        connection->addControlCentre(centre);
        centre->send(std::make_unique<ProductTypeCommand>(Mode::GET), 1);
        std::weak_ptr<ZephonConnection> watch = connection;

        for (int call = 0; call < 10 && connection; ++call) {
            // keep a plain pointer: the callback resets the shared one mid-call
            ZephonConnection* raw = connection.get();
            raw->process();
        }

        EXPECT_EQ(answers, 1);
        EXPECT_TRUE(watch.expired());
    }
}

// A handler that detaches its own control centre and attaches another while
// a frame is being handed out: the walk goes on over what was attached when
// the frame arrived, skipping what was detached meanwhile.
TEST_F(ZephonConnectionTest, ControlCentresChangedDuringDispatchDoNotDisturbTheWalk) {
    auto connection = connect();
    int firstAnswers = 0;
    int secondAnswers = 0;
    int lateAnswers = 0;
    auto late = countingCentre(lateAnswers);
    auto second = countingCentre(secondAnswers);
    auto first = std::make_shared<ControlCentre>();
    first->setHandler<ProductTypeCommand>([&](std::unique_ptr<ProductTypeCommand>&&) {
        ++firstAnswers;
        connection->removeControlCentre(first);
        connection->removeControlCentre(second);
        connection->addControlCentre(late);
    });
    connection->addControlCentre(first);
    connection->addControlCentre(second);

    detector_->pushFrame(0xFF, productType152);
    connection->process();
    EXPECT_EQ(firstAnswers, 1);
    EXPECT_EQ(secondAnswers, 0);
    EXPECT_EQ(lateAnswers, 0);

    detector_->pushFrame(0xFF, productType152);
    connection->process();
    EXPECT_EQ(firstAnswers, 1);
    EXPECT_EQ(lateAnswers, 1);
}

TEST_F(ZephonConnectionTest, ReleasedControlCentreIsNeverDispatchedTo) {
    auto connection = connect();
    int answers = 0;
    auto kept = countingCentre(answers);
    {
        auto dropped = std::make_shared<ControlCentre>();
        connection->addControlCentre(dropped);
    }
    connection->addControlCentre(kept);
    detector_->pushFrame(0xFF, productType152);
    connection->process();
    EXPECT_EQ(answers, 1);
}

TEST_F(ZephonConnectionTest, PumpStopsWhenIdleAndAfterFivePasses) {
    auto connection = connect();
    bus_->clearCalls();
    connection->process();
    EXPECT_EQ(bus_->callCount("hid_read"), 1);

    for (int frame = 0; frame < 10; ++frame) detector_->pushFrame(0xF4, {0x05});
    connection->process();  // releases the backlog at its first read
    bus_->clearCalls();
    connection->process();
    EXPECT_EQ(bus_->callCount("hid_read"), QuorvelDeviceZephonConnection::MAXIMUM_PASSES);
}

TEST_F(ZephonConnectionTest, ControlCentreMessagesLeaveBeforeQueuedFrames) {
    auto connection = connect();
    connection->send(0xF5, QByteArray("B\x01\xA2", 3));
    auto centre = std::make_shared<ControlCentre>();
    connection->addControlCentre(centre);
    centre->send(std::make_unique<ProductTypeCommand>(Mode::GET), 1);

    connection->process();

    std::vector<std::uint8_t> types;
    for (const test::SimLogEntry& entry : detector_->log()) {
        if (entry.what == test::SimLogEntry::What::FRAME &&
            entry.direction == SimDirection::FROM_HOST) {
            types.push_back(entry.frameType);
        }
    }
    EXPECT_EQ(types, (std::vector<std::uint8_t>{0xFF, 0xF5}));
}

TEST_F(ZephonConnectionTest, TunnelChannelsComeFromThePorts) {
    struct Case {
        const char* ports;  // tunnel port, facet, forwarding port
        std::uint8_t channel;
        std::uint8_t forwarding;
    };
    const Case cases[] = {
        {"1::OUT::0", 1, 0},  {"20::OUT::3", 15, 3},   {"256::IN::1", 0, 1},
        {"300::OUT::16", 15, 15}, {"7::IN::513", 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ports);
        detector_->clearLog();
        auto tunnel = ZephonConnection::create(QStringLiteral("TNLV3::%1::").arg(c.ports) +
                                               test::hidLocationOf(*detector_));
        ASSERT_TRUE(tunnel);
        tunnel->process();
        tunnel->process();
        const auto setups = detector_->frames(SimDirection::FROM_HOST, 0xF5);
        ASSERT_EQ(setups.size(), 2u);
        EXPECT_EQ(setups[0], (SimBytes{0x42, c.channel, 0xA2}));
        EXPECT_EQ(setups[1], (SimBytes{0x44, c.channel, c.forwarding}));
    }
}

TEST_F(ZephonConnectionTest, TunnelTakesOnlyFramesForItsChannelFromTheOtherSide) {
    auto tunnel = ZephonConnection::create(test::talvikLocationOf(*detector_));
    ASSERT_TRUE(tunnel);
    int answers = 0;
    auto centre = countingCentre(answers);
    tunnel->addControlCentre(centre);
    RecordingHandler handler;
    const auto wrapped = [](std::initializer_list<std::uint8_t> head) {
        SimBytes payload(head);
        payload.insert(payload.end(), productType152.begin(), productType152.end());
        return payload;
    };

    detector_->pushFrame(0xF4, wrapped({0x11, 0xFF}));  // sent from the OUT facet
    detector_->pushFrame(0xF4, wrapped({0x02, 0xFF}));  // another channel
    detector_->pushFrame(0xFF, productType152);         // not tunnel data
    detector_->pushFrame(0xF4, wrapped({0x01, 0x7E}));  // not a control message
    detector_->pushFrame(0xF4, wrapped({0xE1, 0xFF}));  // flag bits ignored
    detector_->pushFrame(0xF4, {0x01});                 // header only
    for (int call = 0; call < 4; ++call) tunnel->process(&handler);

    EXPECT_EQ(answers, 1);
    ASSERT_EQ(handler.frames.size(), 3u);
    EXPECT_EQ(handler.frames[0].first, 0x7E);
    EXPECT_EQ(handler.frames[1].first, 0xFF);
    EXPECT_EQ(handler.frames[2], (std::pair<std::uint8_t, QByteArray>{0x00, QByteArray()}));
}

TEST_F(ZephonConnectionTest, TunnelOverAnUnservedParentIsEmptyAndSendsNothing) {
    bus_->clearCalls();
    EXPECT_FALSE(ZephonConnection::create("TNLV3::1::OUT::0::HID::0x0001::0x10a7::/dev/hidraw0"));
    EXPECT_FALSE(ZephonConnection::create("TNLV3::1::OUT::0::nothing"));
    EXPECT_EQ(bus_->callCount("hid_open_path"), 0);
    EXPECT_TRUE(detector_->log().empty());
}

// --- several connections on one device ---

// A real device answers a little after the next read, so with several
// connections pumped in turn an answer is usually read by another
// connection's pump than the one that asked.
constexpr int REPLY_DELAY_READS = 3;
// Far more pumps than any exchange here needs; only bounds a broken test.
constexpr int MAXIMUM_ROUNDS = 200;

// Pumps the connections in the given order, one process() each per round,
// until done() holds or the rounds run out.
bool pumpInTurn(const std::vector<ZephonConnection*>& order, const std::function<bool()>& done) {
    for (int round = 0; round < MAXIMUM_ROUNDS && !done(); ++round) {
        for (ZephonConnection* connection : order) connection->process();
    }
    return done();
}

// A product-type RESPONSE announcing 152 whose first further field numbers it.
SimBytes productTypeAnswer(std::uint8_t number) {
    SimBytes answer = productType152;
    answer[6] = number;
    return answer;
}

int timeOutLines(const test::LogCapture& log) {
    int found = 0;
    for (const QString& text : log.texts()) {
        found += text.startsWith(QStringLiteral("Timed out waiting for reseponse to "));
    }
    return found;
}

TEST_F(ZephonConnectionTest, TwoConnectionsPumpedInTurnEachGetTheirOwnAnswer) {
    struct Case {
        const char* name;
        bool firstStartsFirst;
        bool firstPumpsFirst;
    };
    const Case cases[] = {
        {"first starts, first pumps", true, true},
        {"first starts, second pumps", true, false},
        {"second starts, first pumps", false, true},
        {"second starts, second pumps", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detector_->clearLog();
        log_.clear();
        detector_->setReplyDelay(REPLY_DELAY_READS);
        auto first = connect();
        auto second = connect();
        test::ProductTypeProbe typeProbe(*first, 1, test::LONG_TIMEOUT, test::LONG_TIMEOUT);
        test::SerialNumberProbe serialProbe(*second, 1, test::LONG_TIMEOUT, test::LONG_TIMEOUT);
        if (c.firstStartsFirst) {
            typeProbe.start();
            serialProbe.start();
        } else {
            serialProbe.start();
            typeProbe.start();
        }

        const std::vector<ZephonConnection*> order =
            c.firstPumpsFirst ? std::vector<ZephonConnection*>{first.get(), second.get()}
                              : std::vector<ZephonConnection*>{second.get(), first.get()};
        ASSERT_TRUE(pumpInTurn(order, [&] { return typeProbe.done() && serialProbe.done(); }));

        EXPECT_EQ(test::productTypeOf(typeProbe), 152);
        ASSERT_TRUE(serialProbe.response);
        EXPECT_EQ(serialProbe.response->serialNumber,
                  detector_->pod().identity.serialNumber);
        EXPECT_FALSE(typeProbe.failure);
        EXPECT_FALSE(serialProbe.failure);
        EXPECT_EQ(detector_->requestCount(SimPart::POD, simcommand::PRODUCT_TYPE), 1);
        EXPECT_EQ(detector_->requestCount(SimPart::POD, simcommand::SERIAL_NUMBER), 1);
        EXPECT_EQ(timeOutLines(log_), 0);
    }
}

TEST_F(ZephonConnectionTest, TunnelAndItsDevicesConnectionPumpedInTurnEachGetTheirOwnAnswers) {
    detector_->setReplyDelay(REPLY_DELAY_READS);
    auto pod = connect();
    auto talvik = ZephonConnection::create(test::talvikLocationOf(*detector_));
    ASSERT_TRUE(pod && talvik);
    constexpr int ROUNDS = 4;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(round);
        // both ask the same command: only the frame type and channel tell the
        // answers apart
        test::ProductTypeProbe podProbe(*pod, 1, test::LONG_TIMEOUT, test::LONG_TIMEOUT);
        test::ProductTypeProbe talvikProbe(*talvik, 1, test::LONG_TIMEOUT, test::LONG_TIMEOUT);
        podProbe.start();
        talvikProbe.start();
        const std::vector<ZephonConnection*> order =
            round % 2 == 0 ? std::vector<ZephonConnection*>{pod.get(), talvik.get()}
                           : std::vector<ZephonConnection*>{talvik.get(), pod.get()};
        ASSERT_TRUE(pumpInTurn(order, [&] { return podProbe.done() && talvikProbe.done(); }));
        EXPECT_EQ(test::productTypeOf(podProbe), 152);
        EXPECT_EQ(test::productTypeOf(talvikProbe), 161);
    }
    EXPECT_EQ(detector_->requestCount(SimPart::POD, simcommand::PRODUCT_TYPE), ROUNDS);
    EXPECT_EQ(detector_->requestCount(SimPart::TALVIK, simcommand::PRODUCT_TYPE), ROUNDS);
    EXPECT_EQ(detector_->replyCount(SimPart::POD, simcommand::PRODUCT_TYPE), ROUNDS);
    EXPECT_EQ(detector_->replyCount(SimPart::TALVIK, simcommand::PRODUCT_TYPE), ROUNDS);
    EXPECT_EQ(timeOutLines(log_), 0);
}

// An identification nested in a callback waits for its own connection to the
// same device: that pump must make progress, and the frames the outer
// connection receives later must still reach it, in order.
TEST_F(ZephonConnectionTest, PumpOfAnotherConnectionNestedInADispatchMakesProgress) {
    detector_->setReplyDelay(REPLY_DELAY_READS);
    auto outer = connect();
    auto inner = connect();
    std::vector<std::string> events;
    int depth = 0;  // inside the outer connection's first callback
    bool innerPushedLater = false;

    auto innerCentre = std::make_shared<ControlCentre>();
    inner->addControlCentre(innerCentre);
    ZephonCommandExchange<SerialNumberCommand> serial(
        innerCentre, 1, test::LONG_TIMEOUT, test::LONG_TIMEOUT);

    auto outerCentre = std::make_shared<ControlCentre>();
    outerCentre->setHandler<ProductTypeCommand>([&](std::unique_ptr<ProductTypeCommand>&& answer) {
        events.push_back("outer " + std::to_string(answer->reserved1));
        if (events.size() != 1) return;
        ++depth;
        bool innerDone = false;
        serial.start({[] { return std::make_unique<SerialNumberCommand>(Mode::GET); },
                      [&](const SerialNumberCommand&) {
                          events.push_back(depth > 0 ? "inner inside" : "inner outside");
                          innerDone = true;
                      },
                      [&](ZephonCommandExchangeBase::FailureReason) { events.push_back("inner failed"); }});
        for (int round = 0; round < MAXIMUM_ROUNDS && !innerDone; ++round) {
            inner->process();
            // once the device has the inner request, it sends two frames for
            // the outer connection after its answer
            if (!innerPushedLater &&
                detector_->requestCount(SimPart::POD, simcommand::SERIAL_NUMBER) == 1) {
                innerPushedLater = true;
                detector_->pushFrame(0xFF, productTypeAnswer(2));
                detector_->pushFrame(0xFF, productTypeAnswer(3));
            }
        }
        --depth;
    });
    outer->addControlCentre(outerCentre);
    detector_->pushFrame(0xFF, productTypeAnswer(1));

    ASSERT_TRUE(pumpInTurn({outer.get()}, [&] { return events.size() >= 4; }));
    EXPECT_EQ(events, (std::vector<std::string>{"outer 1", "inner inside", "outer 2", "outer 3"}));
    EXPECT_EQ(detector_->requestCount(SimPart::POD, simcommand::SERIAL_NUMBER), 1);
    EXPECT_EQ(timeOutLines(log_), 0);
}

}  // namespace
}  // namespace kelo
