/*
 * Tests compareComponentVersions. Keys 0 to 13 are walked in ascending order, and the first key
 * where the two maps differ decides the result. A key held by only one map makes that map greater,
 * even at version 0.0.0. Keys outside that range never decide. Each case is also checked with its
 * arguments swapped, which must negate the result.
 */
#include "kelo/core/ComponentVersionMap.h"

#include <gtest/gtest.h>

namespace kelo {
namespace {

TEST(ComponentVersionMapTest, FirstDifferingKeyInOrderDecides) {
    struct Case {
        const char* name;
        ComponentVersionMap a;
        ComponentVersionMap b;
        // Expected result of comparing a with b: 1 when a is newer, -1 when older, 0 when equal.
        int expected;
    } cases[] = {
        {"two empty maps", {}, {}, 0},
        {"equal maps", {{8, {1, 79, 0}}, {10, {2, 1, 0}}}, {{8, {1, 79, 0}}, {10, {2, 1, 0}}}, 0},
        {"key 14 is ignored", {{14, {1, 0, 0}}}, {}, 0},
        {"key -1 is ignored", {{-1, {1, 0, 0}}}, {}, 0},
        {"keys outside 0 to 13 do not decide", {{8, {1, 0, 0}}, {20, {9, 0, 0}}}, {{8, {1, 0, 0}}}, 0},
        {"key 13 still decides", {{13, {0, 0, 1}}}, {}, 1},
        {"key 0 decides", {}, {{0, {0, 0, 0}}}, -1},
        {"a key held by b only, even at 0.0.0", {{8, {1, 79, 0}}}, {{8, {1, 79, 0}}, {10, {0, 0, 0}}}, -1},
        {"key 8 decides before key 10", {{8, {1, 80, 0}}}, {{8, {1, 79, 255}}, {10, {2, 0, 0}}}, 1},
        {"key 8 comes first and only b holds it", {{10, {0, 0, 1}}}, {{8, {9, 9, 9}}}, -1},
        {"newer major", {{8, {2, 0, 0}}}, {{8, {1, 255, 255}}}, 1},
        {"newer minor", {{8, {1, 80, 0}}}, {{8, {1, 79, 9}}}, 1},
        {"older patch", {{8, {1, 79, 0}}}, {{8, {1, 79, 1}}}, -1},
        {"equal first key, later key decides", {{8, {1, 79, 0}}, {10, {2, 0, 1}}},
         {{8, {1, 79, 0}}, {10, {2, 0, 0}}}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareComponentVersions(c.a, c.b), c.expected) << c.name;
        // Swapping the arguments must flip the sign, and 0 must stay 0.
        EXPECT_EQ(compareComponentVersions(c.b, c.a), -c.expected) << c.name << ", swapped";
    }
}

}  // namespace
}  // namespace kelo
