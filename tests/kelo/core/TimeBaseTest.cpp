/*
 * Checks how TimeBase::ms scales a specified wait by the current divisor. At divisor 1 the value
 * is unchanged. A larger divisor divides and rounds down, but a positive wait never drops below
 * one millisecond and a negative one becomes zero. A divisor of zero behaves like 1.
 */
#include "kelo/core/TimeBase.h"

#include <gtest/gtest.h>

#include "fixtures/ScopedTimeBase.h"

namespace kelo {
namespace {

TEST(TimeBaseTest, ProgramScaleKeepsSpecifiedValues) {
    EXPECT_EQ(TimeBase::divisor(), 1);
    EXPECT_EQ(TimeBase::ms(10), 10);
    EXPECT_EQ(TimeBase::ms(1000), 1000);
    EXPECT_EQ(TimeBase::ms(0), 0);
}

TEST(TimeBaseTest, ShorterScaleNeverTurnsAWaitIntoNone) {
    struct Case {
        const char* name;
        int specified;
        int expected;
    } cases[] = {
        {"divides", 1000, 10},
        {"rounds down", 250, 2},
        {"keeps at least one millisecond", 10, 1},
        {"zero stays zero", 0, 0},
        {"negative is no wait", -5, 0},
    };
    // With divisor 100: 1000 gives 10, and 250 gives 2 by integer division. A plain division of 10
    // would give 0, so it is raised to 1.
    test::ScopedTimeBase scale(100);
    for (const auto& c : cases) {
        EXPECT_EQ(TimeBase::ms(c.specified), c.expected) << c.name;
    }
}

TEST(TimeBaseTest, InvalidDivisorFallsBackToProgramScale) {
    // Zero is not usable as a divisor, so 40 stays 40 as at program scale.
    test::ScopedTimeBase scale(0);
    EXPECT_EQ(TimeBase::ms(40), 40);
}

}  // namespace
}  // namespace kelo
