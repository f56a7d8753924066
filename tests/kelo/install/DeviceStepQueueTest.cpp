#include "kelo/install/DeviceStepQueue.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/LogCapture.h"
#include "fixtures/EventLoop.h"

namespace kelo {
namespace {

enum class Step : std::uint8_t { FIRST, SECOND, THIRD, LATE };

// Runs the event loop until the queue has run `count` steps.
bool runSteps(const std::vector<Step>& ran, std::size_t count) {
    return test::runEventsUntil([&] { return ran.size() >= count; });
}

TEST(DeviceStepQueueTest, StepsRunInOrderAndCallbacksOfAnEndedRunDoNothing) {
    std::vector<Step> ran;
    DeviceStepQueue<Step> steps(std::make_shared<vesk::zephon::ControlCentre>(),
                                [&](Step step) { ran.push_back(step); });
    steps.begin();
    const std::function<void()> late = steps.pushLater(Step::LATE);
    int lateValues = 0;
    const std::function<void(int)> lateValue = steps.forThisRun([&](int) { ++lateValues; });
    steps.push(Step::FIRST);
    steps.pushLater(Step::SECOND)();
    steps.startTicks();
    ASSERT_TRUE(runSteps(ran, 2));
    EXPECT_EQ(ran, (std::vector<Step>{Step::FIRST, Step::SECOND}));
    EXPECT_TRUE(steps.isBusy());

    steps.end();
    EXPECT_EQ(steps.phase(), StepPhase::IDLE);
    steps.begin();
    late();  // answers that belong to the run before
    lateValue(7);
    steps.pushLater(Step::THIRD)();
    steps.startTicks();
    ASSERT_TRUE(runSteps(ran, 3));
    EXPECT_EQ(ran, (std::vector<Step>{Step::FIRST, Step::SECOND, Step::THIRD}));
    EXPECT_EQ(lateValues, 0);
}

TEST(DeviceStepQueueTest, LocationWithoutAConnectionIsLogged) {
    test::LogCapture log;
    DeviceStepQueue<Step> steps(std::make_shared<vesk::zephon::ControlCentre>(), [](Step) {});
    EXPECT_FALSE(steps.openConnection("nowhere"));
    EXPECT_EQ(log.texts(), QStringList{"Failed to establish connection to nowhere"});
}

}  // namespace
}  // namespace kelo
