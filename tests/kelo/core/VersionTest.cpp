/*
 * Checks the text form and ordering of Version and whether a VersionRange contains a version.
 * Versions print as dotted major.minor.patch. They compare field by field, with major deciding
 * first. A range includes both of its end versions and nothing one patch beyond them.
 */
#include "kelo/core/Version.h"

#include <gtest/gtest.h>

#include "kelo/core/VersionRange.h"

namespace kelo {
namespace {

TEST(VersionTest, TextForm) {
    struct Case {
        Version version;
        const char* text;
    } cases[] = {
        {Version(), "0.0.0"},
        {Version(1, 79, 0), "1.79.0"},
        {Version(10, 2, 30), "10.2.30"},
        {Version(255, 255, 255), "255.255.255"},
    };
    for (const auto& c : cases) EXPECT_EQ(toString(c.version), QString::fromLatin1(c.text)) << c.text;
}

TEST(VersionTest, OrderIsMajorThenMinorThenPatch) {
    struct Case {
        const char* name;
        Version older;
        Version newer;
    } cases[] = {
        {"patch", Version(1, 2, 3), Version(1, 2, 4)},
        {"minor beats patch", Version(1, 2, 255), Version(1, 3, 0)},
        {"major beats minor", Version(1, 255, 255), Version(2, 0, 0)},
        {"default is oldest", Version(), Version(0, 0, 1)},
    };
    // Each pair goes through <, > and !=, so every operator must agree on the order. A 255 in a
    // lower field never outweighs one step in a higher field.
    for (const auto& c : cases) {
        EXPECT_TRUE(c.older < c.newer) << c.name;
        EXPECT_TRUE(c.newer > c.older) << c.name;
        EXPECT_FALSE(c.newer < c.older) << c.name;
        EXPECT_NE(c.older, c.newer) << c.name;
    }
    EXPECT_EQ(Version(1, 2, 3), Version(1, 2, 3));
    EXPECT_FALSE(Version(1, 2, 3) < Version(1, 2, 3));
}

TEST(VersionRangeTest, BothEndsBelongToTheRange) {
    // A closed range from 1.70.0 to 1.79.255. The cases probe just below it, both ends, inside,
    // just above, and a lower major with a higher minor.
    const VersionRange range{Version(1, 70, 0), Version(1, 79, 255)};
    struct Case {
        Version version;
        bool inside;
    } cases[] = {
        {Version(1, 69, 255), false},
        {Version(1, 70, 0), true},
        {Version(1, 75, 3), true},
        {Version(1, 79, 255), true},
        {Version(1, 80, 0), false},
        {Version(0, 99, 0), false},
    };
    // The version's text is attached to each failure so a failing row can be told apart.
    for (const auto& c : cases) EXPECT_EQ(range.contains(c.version), c.inside) << toString(c.version).toStdString();
}

}  // namespace
}  // namespace kelo
