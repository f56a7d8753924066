/*
 * Checks the main window's pure text helpers: the download button label with its size in decimal
 * megabytes, the version string joined from a component version map, and the message shown when a
 * detector is identified. Tests that depend on number formatting pin the default QLocale to US
 * English through a scoped guard. The guard restores the previous default when destroyed, so one
 * test's locale does not leak into the others.
 */
#include <QLocale>

#include <gtest/gtest.h>

#include "kelo/ui/MainWindow.h"

namespace kelo {
namespace {

class EnglishLocale {
public:
    // QLocale() is built from the current default, so it is captured before the default is
    // replaced and can be put back in the destructor.
    EnglishLocale() : previous_(QLocale()) { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

TEST(MainWindowTextsTest, DownloadButtonTextShowsDecimalMegabytesWithTwoDecimals) {
    const EnglishLocale english;
    struct Case {
        int sizeBytes;
        const char* text;
    };
    // Sizes are divided by 1000000, not 1048576: 3500000 gives 3.50, while 1048576 gives 1.048576,
    // printed with two decimals as 1.05.
    const Case cases[] = {
        {0, "<b>DOWNLOAD AND INSTALL</b>"},                       // no size known
        {-1, "<b>DOWNLOAD AND INSTALL</b>"},                      // no download
        {1, "<b>DOWNLOAD AND INSTALL</b> (0.00MB)"},              // rounds down to nothing
        {3500000, "<b>DOWNLOAD AND INSTALL</b> (3.50MB)"},        // decimal, not 1048576
        {1048576, "<b>DOWNLOAD AND INSTALL</b> (1.05MB)"},        // a binary megabyte
        {1234567890, "<b>DOWNLOAD AND INSTALL</b> (1,234.57MB)"}, // the locale's group separator
    };
    for (const Case& c : cases) EXPECT_EQ(downloadButtonText(c.sizeBytes), c.text) << c.sizeBytes;
}

TEST(MainWindowTextsTest, DownloadButtonTextFollowsTheLocalesSeparators) {
    // German uses a comma as its decimal separator, so 3500000 bytes reads 3,50 instead of 3.50.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(downloadButtonText(3500000), "<b>DOWNLOAD AND INSTALL</b> (3,50MB)");
    QLocale::setDefault(previous);
}

TEST(MainWindowTextsTest, VersionMapTextJoinsTheKnownKeysInOrder) {
    struct Case {
        const char* name;
        ComponentVersionMap versions;
        const char* text;
    };
    // Keys come out in ascending order whatever order they were inserted in, joined by a dash.
    // Keys below 0 or above 13 are dropped, so only key 8 survives in the last case.
    const Case cases[] = {
        {"empty", {}, ""},
        {"control pod and Talvik", {{ComponentKey::Talvik, Version(4, 5, 6)}, {ComponentKey::ControlPod, Version(1, 2, 3)}},
         "1.2.3-4.5.6"},
        {"Talvik only", {{ComponentKey::Talvik, Version(4, 5, 6)}}, "4.5.6"},
        {"remote keys", {{0, Version(1, 0, 0)}, {2, Version(3, 0, 0)}, {1, Version(2, 0, 0)}}, "1.0.0-2.0.0-3.0.0"},
        {"edges of the range", {{0, Version(0, 0, 1)}, {13, Version(255, 255, 255)}}, "0.0.1-255.255.255"},
        {"keys outside 0 to 13 ignored", {{-1, Version(9, 9, 9)}, {8, Version(1, 0, 0)}, {14, Version(9, 9, 9)}},
         "1.0.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(versionMapText(c.versions), c.text) << c.name;
}

TEST(MainWindowTextsTest, IdentifiedTextNamesTheDetector) {
    EXPECT_EQ(identifiedText("KORVEX 900"), "KORVEX 900 identified.\n\nChecking for updates...");
}

}  // namespace
}  // namespace kelo
