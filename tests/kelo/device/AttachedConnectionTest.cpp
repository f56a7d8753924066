/*
 * Tests AttachedConnection, which holds at most one opened location with a control centre
 * attached. The fixture plugs two simulated detectors onto the fake bus. answersThroughIt proves
 * that the held connection works by running a product type exchange through the holder's control
 * centre. The tests follow opening, replacing, releasing and destroying through the bus's open
 * handle count. They also check that a failed open is logged according to the FailureLog mode the
 * holder was built with.
 */
#include "kelo/device/AttachedConnection.h"

#include <gtest/gtest.h>

#include <memory>

#include "DeviceTestSupport.h"
#include "kelo/device/ZephonCommandExchange.h"
#include "vesk/zephon/control/ProductTypeCommand.h"

namespace kelo {
namespace {

using vesk::zephon::ControlCentre;
using vesk::zephon::control::ProductTypeCommand;

class AttachedConnectionTest : public test::DetectorOnBusTest {
protected:
    // Two detectors at different paths let a second open reach a distinct device, so replacement
    // can be told from reuse.
    AttachedConnectionTest() : detector_(plugIn()), other_(plugIn("/dev/hidraw1")) {}

    // Asks the product type through the control centre and pumps the held
    // connection until the answer or the failure arrives.
    static bool answersThroughIt(AttachedConnection& connection) {
        // One attempt with long time-outs. A time-out here means the test failed, not that a
        // resend was needed.
        ZephonCommandExchange<ProductTypeCommand> exchange(connection.controlCentre(), 1, test::LONG_TIMEOUT,
                                                           test::LONG_TIMEOUT);
        bool answered = false;
        bool failed = false;
        exchange.start({[] { return std::make_unique<ProductTypeCommand>(vesk::zephon::control::Mode::GET); },
                        [&](const ProductTypeCommand&) { answered = true; },
                        [&](ZephonCommandExchangeBase::FailureReason) { failed = true; }});
        QElapsedTimer deadline;
        deadline.start();
        // The 20 second deadline only keeps a broken exchange from hanging. Both the connection
        // and the Qt event loop must be pumped for the answer to arrive.
        while (!answered && !failed && deadline.elapsed() < 20000) {
            connection.process();
            QCoreApplication::processEvents();
        }
        return answered;
    }

    std::shared_ptr<test::SimulatedDetector> detector_;
    std::shared_ptr<test::SimulatedDetector> other_;
};

TEST_F(AttachedConnectionTest, HoldsOneConnectionWithTheControlCentreAttached) {
    {
        AttachedConnection connection(std::make_shared<ControlCentre>(), AttachedConnection::FailureLog::SILENT);
        EXPECT_FALSE(connection.isOpen());
        connection.process();  // nothing held: nothing to pump

        ASSERT_TRUE(connection.open(test::hidLocationOf(*detector_)));
        EXPECT_TRUE(connection.isOpen());
        EXPECT_TRUE(answersThroughIt(connection));
        EXPECT_EQ(bus_->openHandleCount(), 1);

        // a second open replaces the first
        ASSERT_TRUE(connection.open(test::hidLocationOf(*other_)));
        EXPECT_EQ(bus_->openHandleCount(), 1);
        EXPECT_TRUE(answersThroughIt(connection));
        // Each detector saw exactly one request, so each answer came from the device held at that
        // moment.
        EXPECT_EQ(detector_->requestCount(test::SimPart::POD, test::simcommand::PRODUCT_TYPE), 1);
        EXPECT_EQ(other_->requestCount(test::SimPart::POD, test::simcommand::PRODUCT_TYPE), 1);

        connection.release();
        EXPECT_FALSE(connection.isOpen());
        EXPECT_EQ(bus_->openHandleCount(), 0);

        // Left open on purpose, so the holder's destruction alone has to close it.
        ASSERT_TRUE(connection.open(test::hidLocationOf(*detector_)));
    }
    // let go with the holder
    EXPECT_EQ(bus_->openHandleCount(), 0);
    // A SILENT holder logs nothing through the whole sequence.
    EXPECT_TRUE(log_.texts().isEmpty());
}

TEST_F(AttachedConnectionTest, ALocationWithoutAConnectionIsLoggedAsTheHolderSays) {
    using FailureLog = AttachedConnection::FailureLog;
    struct Case {
        const char* name;
        FailureLog failureLog;
        QStringList texts;
    };
    const Case cases[] = {
        {"silent", FailureLog::SILENT, {}},
        {"plain", FailureLog::PLAIN, {QStringLiteral("Failed to establish connection to nowhere")}},
        {"quoted", FailureLog::QUOTED, {QStringLiteral("Failed to establish connection to \"nowhere\"")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so each case sees only its own log lines.
        log_.clear();
        AttachedConnection connection(std::make_shared<ControlCentre>(), c.failureLog);
        ASSERT_TRUE(connection.open(test::hidLocationOf(*detector_)));

        // The failed open also drops the connection held before it. That is why the handle count
        // below is zero and not one.
        EXPECT_FALSE(connection.open(QStringLiteral("nowhere")));

        EXPECT_FALSE(connection.isOpen());
        EXPECT_EQ(bus_->openHandleCount(), 0);
        EXPECT_EQ(log_.texts(), c.texts);
    }
}

}  // namespace
}  // namespace kelo
