#include "kelo/install/DeviceStepQueue.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fixtures/EventLoop.h"
#include "fixtures/LogCapture.h"
#include "fixtures/ScopedTimeBase.h"

namespace kelo {
namespace {

using FailureLog = AttachedConnection::FailureLog;

enum class Step : std::uint8_t { FIRST, SECOND, THIRD, LATE, FAILED };

// The reset wait and the pacing run on this shorter scale.
constexpr int TIME_DIVISOR = 50;

// Runs the event loop until the queue has run `count` steps.
bool runSteps(const std::vector<Step>& ran, std::size_t count) {
    return test::runEventsUntil([&] { return ran.size() >= count; });
}

// A relocator that keeps what it was asked and answers only when the test
// calls the callbacks it kept.
class HeldRelocator : public IComponentRelocator {
public:
    void relocate(const QString&, const QString& serialNumber, const FoundHandler& found,
                  const std::function<void()>& failure) override {
        ++relocations;
        askedSerialNumber = serialNumber;
        onFound = found;
        onFailure = failure;
    }
    void cancel() override { ++cancels; }

    int relocations = 0;
    int cancels = 0;
    QString askedSerialNumber;
    FoundHandler onFound;
    std::function<void()> onFailure;
};

// A step machine in its simplest form: it records the steps it ran, and a
// test may give a step something to do.
struct Machine {
    explicit Machine(int stepIntervalMs = DeviceStepFrame::TICK_MS)
        : steps(std::make_shared<vesk::zephon::ControlCentre>(), [this](Step step) { runStep(step); },
                FailureLog::PLAIN, stepIntervalMs) {}

    void runStep(Step step) {
        ran.push_back(step);
        // a copy, which outlives a step that destroys the machine
        const std::function<void(Step)> action = onStep;
        if (action) action(step);
    }

    std::vector<Step> ran;
    std::function<void(Step)> onStep;
    DeviceStepQueue<Step> steps;
};

TEST(DeviceStepQueueTest, StepsRunInOrderAndCallbacksOfAnEndedRunDoNothing) {
    Machine machine;
    DeviceStepQueue<Step>& steps = machine.steps;
    steps.begin();
    const std::function<void()> late = steps.pushLater(Step::LATE);
    int lateValues = 0;
    const std::function<void(int)> lateValue = steps.forThisRun([&](int) { ++lateValues; });
    steps.push(Step::FIRST);
    steps.pushLater(Step::SECOND)();
    steps.startTicks();
    ASSERT_TRUE(runSteps(machine.ran, 2));
    EXPECT_EQ(machine.ran, (std::vector<Step>{Step::FIRST, Step::SECOND}));
    EXPECT_TRUE(steps.isBusy());

    steps.end();
    EXPECT_EQ(steps.phase(), StepPhase::IDLE);
    steps.begin();
    late();  // answers that belong to the run before
    lateValue(7);
    steps.pushLater(Step::THIRD)();
    steps.startTicks();
    ASSERT_TRUE(runSteps(machine.ran, 3));
    EXPECT_EQ(machine.ran, (std::vector<Step>{Step::FIRST, Step::SECOND, Step::THIRD}));
    EXPECT_EQ(lateValues, 0);
}

TEST(DeviceStepQueueTest, AStepThatEndsTheRunDropsTheStepsQueuedBehindIt) {
    Machine machine;
    machine.onStep = [&machine](Step step) {
        if (step == Step::FIRST) machine.steps.end();
    };
    machine.steps.begin();
    machine.steps.push(Step::FIRST);
    machine.steps.push(Step::SECOND);
    machine.steps.startTicks();
    ASSERT_TRUE(runSteps(machine.ran, 1));
    test::runEventsFor(50);
    EXPECT_EQ(machine.ran, std::vector<Step>{Step::FIRST});
    EXPECT_FALSE(machine.steps.isBusy());
}

TEST(DeviceStepQueueTest, APacedQueueRunsOneStepATick) {
    const test::ScopedTimeBase timeBase(TIME_DIVISOR);
    struct Case {
        const char* name;
        int stepIntervalMs;
        bool eventsBetweenTheSteps;
    };
    const Case cases[] = {
        {"unpaced: both steps in one tick", DeviceStepFrame::TICK_MS, false},
        {"paced: the second step on a later tick", 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine machine(c.stepIntervalMs);
        // set by the event loop once the first step has returned
        bool eventsRan = false;
        bool eventsRanBeforeTheSecond = false;
        machine.onStep = [&](Step step) {
            if (step == Step::FIRST) QTimer::singleShot(0, [&eventsRan] { eventsRan = true; });
            if (step == Step::SECOND) eventsRanBeforeTheSecond = eventsRan;
        };
        machine.steps.begin();
        machine.steps.push(Step::FIRST);
        machine.steps.push(Step::SECOND);
        machine.steps.startTicks();
        ASSERT_TRUE(runSteps(machine.ran, 2));
        EXPECT_EQ(eventsRanBeforeTheSecond, c.eventsBetweenTheSteps);
    }
}

TEST(DeviceStepQueueTest, APauseIsTrueOnlyWhileItsRunGoesOn) {
    const test::ScopedTimeBase timeBase(TIME_DIVISOR);
    Machine machine;
    DeviceStepQueue<Step>& steps = machine.steps;
    steps.begin();
    steps.startTicks();
    EXPECT_TRUE(steps.pause(100));

    // the run ends while the pause processes events
    QTimer::singleShot(0, [&steps] { steps.end(); });
    EXPECT_FALSE(steps.pause(100));

    // a new run begun meanwhile is not the run the pause was called in
    steps.begin();
    QTimer::singleShot(0, [&steps] { steps.begin(); });
    EXPECT_FALSE(steps.pause(100));
}

TEST(DeviceStepQueueTest, AStepPushedAfterTheResetWaitIsDroppedWhenTheRunEndsDuringIt) {
    const test::ScopedTimeBase timeBase(TIME_DIVISOR);
    struct Case {
        const char* name;
        bool endDuringTheWait;
        std::vector<Step> ran;
    };
    const Case cases[] = {
        {"the run goes on", false, {Step::FIRST, Step::SECOND}},
        {"the run ends during the wait", true, {Step::FIRST}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine machine;
        DeviceStepQueue<Step>& steps = machine.steps;
        machine.onStep = [&](Step step) {
            if (step != Step::FIRST) return;
            if (c.endDuringTheWait) QTimer::singleShot(0, [&steps] { steps.end(); });
            steps.pushAfterResetWait(Step::SECOND)();
        };
        steps.begin();
        steps.push(Step::FIRST);
        steps.startTicks();
        ASSERT_TRUE(runSteps(machine.ran, 1));
        test::runEventsUntil([&] { return machine.ran.size() >= 2 || !steps.isBusy(); });
        test::runEventsFor(50);
        EXPECT_EQ(machine.ran, c.ran);
    }
}

TEST(DeviceStepQueueTest, TheReportedProductTypePicksTheStep) {
    constexpr std::uint16_t BOOTLOADER = 151;
    constexpr std::uint16_t APPLICATION = 152;
    struct Case {
        const char* name;
        std::uint16_t reported;
        Step step;
        QStringList texts;
    };
    const Case cases[] = {
        {"the bootloader", BOOTLOADER, Step::FIRST, {}},
        {"the application", APPLICATION, Step::SECOND, {}},
        {"any other type", 999, Step::FAILED,
         {QStringLiteral("Invalid product type reported ?INVALID_PRODUCT_TYPE_ID?")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        Machine machine;
        machine.steps.begin();
        machine.steps.pushByProductType(BOOTLOADER, Step::FIRST, APPLICATION, Step::SECOND,
                                        Step::FAILED)(vesk::zephon::ProductTypeId{c.reported});
        machine.steps.startTicks();
        ASSERT_TRUE(runSteps(machine.ran, 1));
        EXPECT_EQ(machine.ran, std::vector<Step>{c.step});
        EXPECT_EQ(log.texts(), c.texts);
    }
}

TEST(DeviceStepQueueTest, ARelocationWithoutARelocatorPushesTheFailureStep) {
    Machine machine;
    DeviceStepQueue<Step>& steps = machine.steps;
    steps.begin();
    steps.startTicks();
    int found = 0;
    steps.relocate("somewhere", "serial", [&found](vesk::zephon::ProductTypeId, const QString&) { ++found; },
                   Step::FAILED);
    EXPECT_EQ(steps.phase(), StepPhase::RELOCATING);
    ASSERT_TRUE(runSteps(machine.ran, 1));
    EXPECT_EQ(machine.ran, std::vector<Step>{Step::FAILED});
    EXPECT_EQ(found, 0);
}

TEST(DeviceStepQueueTest, ARelocationAnswersOnlyWhileItsRunGoesOn) {
    const test::LogCapture log;
    Machine machine;
    DeviceStepQueue<Step>& steps = machine.steps;
    const auto relocator = std::make_shared<HeldRelocator>();
    std::vector<QString> foundAt;
    const IComponentRelocator::FoundHandler onFound = [&foundAt](vesk::zephon::ProductTypeId,
                                                                 const QString& location) {
        foundAt.push_back(location);
    };

    // found while the run goes on
    steps.begin();
    steps.setRelocator(relocator);
    steps.startTicks();
    steps.relocate("somewhere", "serial", onFound, Step::FAILED);
    EXPECT_EQ(steps.phase(), StepPhase::RELOCATING);
    EXPECT_EQ(relocator->askedSerialNumber, "serial");
    relocator->onFound(vesk::zephon::ProductTypeId{152}, "there");
    EXPECT_EQ(foundAt, std::vector<QString>{"there"});
    // opening the connection at the new place makes the ticks pump it again
    EXPECT_FALSE(steps.openConnection("nowhere"));
    EXPECT_EQ(steps.phase(), StepPhase::RUNNING);

    // failed while the run goes on
    steps.relocate("somewhere", "serial", onFound, Step::FAILED);
    relocator->onFailure();
    ASSERT_TRUE(runSteps(machine.ran, 1));
    EXPECT_EQ(machine.ran, std::vector<Step>{Step::FAILED});

    // ended meanwhile: cancelled without calling back, and what the
    // relocator still reports does nothing
    steps.relocate("somewhere", "serial", onFound, Step::FAILED);
    EXPECT_EQ(relocator->cancels, 0);
    steps.end();
    EXPECT_EQ(relocator->cancels, 1);
    EXPECT_EQ(steps.phase(), StepPhase::IDLE);
    relocator->onFound(vesk::zephon::ProductTypeId{152}, "late");
    relocator->onFailure();
    steps.begin();
    steps.startTicks();
    test::runEventsFor(50);
    EXPECT_EQ(foundAt, std::vector<QString>{"there"});
    EXPECT_EQ(machine.ran, std::vector<Step>{Step::FAILED});
    EXPECT_EQ(relocator->relocations, 3);

    // the run's relocator is released at its end: the next run has none
    steps.relocate("somewhere", "serial", onFound, Step::FAILED);
    EXPECT_EQ(relocator->relocations, 3);
}

TEST(DeviceStepQueueTest, DestroyingTheQueueCancelsARelocationUnderWay) {
    const auto relocator = std::make_shared<HeldRelocator>();
    {
        Machine machine;
        machine.steps.begin();
        machine.steps.setRelocator(relocator);
        machine.steps.relocate("somewhere", "serial", [](vesk::zephon::ProductTypeId, const QString&) {},
                               Step::FAILED);
    }
    EXPECT_EQ(relocator->cancels, 1);
}

// The owner goes inside one of its steps: the queue runs nothing more and
// touches nothing of it (the sanitizer build would see it).
TEST(DeviceStepQueueTest, AnOwnerDestroyedInsideAStepRunsNothingMore) {
    const test::ScopedTimeBase timeBase(TIME_DIVISOR);
    struct Case {
        const char* name;
        // what the first step does once the owner has gone
        bool pausesAfterwards;
    };
    const Case cases[] = {
        {"destroyed by the step itself", false},
        {"destroyed during the step's pause", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Step> ran;
        auto owner = std::make_unique<Machine>();
        bool pauseWent = true;
        owner->onStep = [&](Step step) {
            ran.push_back(step);
            if (!c.pausesAfterwards) {
                owner.reset();
                return;
            }
            QTimer::singleShot(0, [&owner] { owner.reset(); });
            pauseWent = owner->steps.pause(100);
        };
        owner->steps.begin();
        owner->steps.push(Step::FIRST);
        owner->steps.push(Step::SECOND);
        owner->steps.startTicks();
        ASSERT_TRUE(test::runEventsUntil([&] { return owner == nullptr; }));
        test::runEventsFor(50);
        EXPECT_EQ(ran, std::vector<Step>{Step::FIRST});
        EXPECT_EQ(pauseWent, !c.pausesAfterwards);
    }
}

// The spellings themselves are the held connection's; the queue hands on
// the one its machine names.
TEST(DeviceStepQueueTest, ALocationWithoutAConnectionIsLoggedAsTheMachineNamesIt) {
    test::LogCapture log;
    DeviceStepQueue<Step> steps(std::make_shared<vesk::zephon::ControlCentre>(), [](Step) {}, FailureLog::PLAIN);
    EXPECT_FALSE(steps.openConnection("nowhere"));
    EXPECT_EQ(log.texts(), QStringList{"Failed to establish connection to nowhere"});
}

}  // namespace
}  // namespace kelo
