/*
 * Checks waitProcessingEvents: a positive wait keeps running timers and posted calls until its
 * time is up, a zero or negative wait handles nothing, and a wait begun from a handler inside
 * another wait still returns.
 */
#include "kelo/install/EventLoopWait.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "fixtures/ScopedTimeBase.h"

namespace kelo {
namespace {

TEST(EventLoopWaitTest, TimersAndPostedWorkRunWhileItWaits) {
    test::ScopedTimeBase scale(10);
    int ticks = 0;
    QTimer repeating;
    QObject::connect(&repeating, &QTimer::timeout, [&] { ++ticks; });
    // Fires every millisecond, so more than one tick shows the wait handles events again and
    // again, not just once.
    repeating.start(1);
    bool posted = false;
    QTimer::singleShot(0, [&] { posted = true; });

    waitProcessingEvents(2000);  // 200 ms here: at least two slices

    EXPECT_TRUE(posted);
    EXPECT_GT(ticks, 1);
}

TEST(EventLoopWaitTest, NoWaitProcessesNothing) {
    bool posted = false;
    QTimer::singleShot(0, [&] { posted = true; });
    waitProcessingEvents(0);
    waitProcessingEvents(-100);
    EXPECT_FALSE(posted);
    // Only this explicit pass runs the queued single shot, so neither wait above touched it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(posted);
}

// A wait may start from an event handled during another wait; both end.
TEST(EventLoopWaitTest, AWaitStartedDuringAnotherWaitEndsToo) {
    test::ScopedTimeBase scale(100);
    int innerWaits = 0;
    QTimer::singleShot(0, [&] {
        waitProcessingEvents(1000);
        ++innerWaits;
    });
    waitProcessingEvents(5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(innerWaits, 1);
}

}  // namespace
}  // namespace kelo
