#include "kelo/install/DeviceStepQueue.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/LogCapture.h"
#include "kelo/install/InstallTestSupport.h"

namespace kelo {
namespace {

// Runs the event loop until the queue has run `count` steps.
bool runSteps(const std::vector<int>& ran, std::size_t count) {
    return test::runEventsUntil([&] { return ran.size() >= count; });
}

TEST(DeviceStepQueueTest, StepsRunInOrderAndCallbacksOfAnEndedRunDoNothing) {
    std::vector<int> ran;
    DeviceStepQueue steps(std::make_shared<vesk::zephon::ControlCentre>(), [&](int step) { ran.push_back(step); });
    steps.begin();
    const std::function<void()> late = steps.pushLater(7);
    steps.push(1);
    steps.pushLater(2)();
    steps.startTicks();
    ASSERT_TRUE(runSteps(ran, 2));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));

    steps.end();
    steps.begin();
    late();  // an answer that belongs to the run before
    steps.pushLater(3)();
    steps.startTicks();
    ASSERT_TRUE(runSteps(ran, 3));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(DeviceStepQueueTest, LocationWithoutAConnectionIsLogged) {
    test::LogCapture log;
    DeviceStepQueue steps(std::make_shared<vesk::zephon::ControlCentre>(), [](int) {});
    EXPECT_FALSE(steps.connect("nowhere"));
    EXPECT_EQ(log.texts(), QStringList{"Failed to establish connection to nowhere"});
}

}  // namespace
}  // namespace kelo
