/*
 * Tests RangedInteger<T, lo, hi>, which clamps any given value into [lo, hi] and defaults to lo.
 * It compares by value and offers a static inRange check.
 */
#include "vesk/RangedInteger.h"

#include <gtest/gtest.h>

namespace vesk::v2 {
namespace {

using Percent = RangedInteger<unsigned char, 0, 100>;
using UserVerificationCode = RangedInteger<unsigned int, 0u, 99999u>;
using Signed = RangedInteger<int, -5, 5>;

TEST(RangedIntegerTest, ClampsIntoItsRange) {
    struct Case {
        const char* name;
        int given;
        int expected;
    } cases[] = {
        {"below the lowest", -100, -5}, {"the lowest", -5, -5}, {"inside", 3, 3},
        {"the highest", 5, 5},          {"above the highest", 6, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(Signed(c.given).value(), c.expected) << c.name;

    // 255 is clamped to the highest value, 100.
    EXPECT_EQ(Percent(static_cast<unsigned char>(255)).value(), 100);
    // One past 99999 clamps down to 99999.
    EXPECT_EQ(UserVerificationCode(100000u).value(), 99999u);
    EXPECT_EQ(UserVerificationCode(12u).value(), 12u);
}

TEST(RangedIntegerTest, DefaultIsTheLowestValue) {
    EXPECT_EQ(Percent().value(), 0);
    EXPECT_EQ(Signed().value(), -5);
}

TEST(RangedIntegerTest, ComparesByValueAndKnowsItsRange) {
    EXPECT_EQ(UserVerificationCode(7u), UserVerificationCode(7u));
    EXPECT_NE(UserVerificationCode(7u), UserVerificationCode(8u));
    EXPECT_TRUE(UserVerificationCode::inRange(99999u));
    EXPECT_FALSE(UserVerificationCode::inRange(100000u));
}

}  // namespace
}  // namespace vesk::v2
