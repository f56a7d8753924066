// The resources the build takes from the system packages: each must be the
// file its name promises, not merely a file of the right kind.

#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QRawFont>
#include <QResource>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "kelo/app/Languages.h"

namespace kelo {
namespace {

enum class Colour { Red, White, Blue, Green, Yellow, Dark, Other };

const char* name(Colour colour) {
    switch (colour) {
    case Colour::Red: return "red";
    case Colour::White: return "white";
    case Colour::Blue: return "blue";
    case Colour::Green: return "green";
    case Colour::Yellow: return "yellow";
    case Colour::Dark: return "dark";
    case Colour::Other: return "other";
    }
    return "?";
}

// Broad classes, since the flags are shaded (a glossy border, a lighter band).
Colour classify(QColor colour) {
    const int r = colour.red();
    const int g = colour.green();
    const int b = colour.blue();
    if (std::max({r, g, b}) < 110) return Colour::Dark;
    if (std::min({r, g, b}) > 200 && std::max({r, g, b}) - std::min({r, g, b}) < 40) return Colour::White;
    if (r > 180 && g < 120 && b < 120) return Colour::Red;
    if (r > 200 && g > 180 && b < 120) return Colour::Yellow;
    if (b > 150 && r < 150 && g < 170) return Colour::Blue;
    if (g > r + 30 && g > b + 30) return Colour::Green;
    return Colour::Other;
}

struct Spot {
    int x;  // a pixel of the 16 x 11 flag, which the picture shows doubled
    int y;  // and centred on its 36 x 24 canvas
    Colour colour;
};

QColor colourAt(const QImage& picture, const Spot& spot) { return picture.pixelColor(2 + 2 * spot.x, 1 + 2 * spot.y); }

QImage flag(const char* code) { return QImage(QStringLiteral(":/lang_flags/%1.png").arg(QLatin1String(code))); }

TEST(SystemResourcesTest, EveryLanguageShowsItsOwnFlag) {
    struct Case {
        const char* code;
        std::vector<Spot> spots;  // what only this language's flag shows there, together
    };
    const Case cases[] = {
        {"en", {{7, 5, Colour::Red}, {13, 7, Colour::Blue}, {4, 4, Colour::White}}},   // the cross on blue
        {"ar", {{2, 2, Colour::Green}, {13, 8, Colour::Green}}},                       // all green
        {"de", {{7, 2, Colour::Dark}, {7, 5, Colour::Red}, {7, 8, Colour::Yellow}}},   // three bands
        {"es", {{7, 1, Colour::Red}, {10, 5, Colour::Yellow}, {7, 9, Colour::Red}}},   // red, wide yellow, red
        {"fr", {{0, 5, Colour::Blue}, {7, 5, Colour::White}, {13, 5, Colour::Red}}},   // upright bands
        {"ja", {{7, 6, Colour::Red}, {12, 2, Colour::White}, {2, 5, Colour::White}}},  // the red disc alone
        {"ko", {{7, 3, Colour::Red}, {8, 6, Colour::Blue}, {11, 2, Colour::Dark}}},    // the circle, a trigram
        {"mn", {{3, 5, Colour::Yellow}, {7, 5, Colour::Blue}, {13, 5, Colour::Red}}},  // emblem, blue, red
        {"pt", {{2, 8, Colour::Green}, {7, 6, Colour::Yellow}, {12, 8, Colour::Red}}}, // green, sphere, red
        {"ru", {{7, 1, Colour::White}, {7, 5, Colour::Blue}, {7, 9, Colour::Red}}},    // lying bands
        {"zh", {{2, 2, Colour::Yellow}, {10, 6, Colour::Red}, {12, 8, Colour::Red}}},  // a star on red
    };
    // one case for every language of the list, so a new language needs the
    // spots that tell its flag from the others
    for (const Translation& row : languages()) {
        const auto sameCode = [&row](const Case& c) { return std::strcmp(c.code, row.code) == 0; };
        EXPECT_EQ(std::count_if(std::begin(cases), std::end(cases), sameCode), 1) << row.code;
    }
    ASSERT_EQ(std::size(cases), languages().size());
    for (const Case& c : cases) {
        const QImage picture = flag(c.code);
        ASSERT_EQ(picture.size(), QSize(36, 24)) << c.code;
        for (const Spot& spot : c.spots) {
            const QColor colour = colourAt(picture, spot);
            EXPECT_STREQ(name(classify(colour)), name(spot.colour))
                << c.code << " at " << spot.x << "," << spot.y << ": " << colour.name().toStdString();
        }
        // and no other flag shows the same there
        for (const Case& other : cases) {
            if (&other == &c) continue;
            const QImage otherPicture = flag(other.code);
            bool same = true;
            for (const Spot& spot : c.spots) same = same && classify(colourAt(otherPicture, spot)) == spot.colour;
            EXPECT_FALSE(same) << other.code << " looks like " << c.code;
        }
    }
}

TEST(SystemResourcesTest, TheFlagsDifferPairwise) {
    const auto& table = languages();
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            EXPECT_NE(flag(table[i].code), flag(table[j].code)) << table[i].code << " and " << table[j].code;
        }
    }
}

TEST(SystemResourcesTest, EachFontResourceIsTheFaceItsNameSays) {
    struct Case {
        const char* resource;
        const char* family;
        const char* style;
        int weight;
        QFont::Style slant;
    };
    const Case cases[] = {
        {":/PT_Sans-Web-Regular.ttf", "PT Sans", "Regular", QFont::Normal, QFont::StyleNormal},
        {":/PT_Sans-Web-Italic.ttf", "PT Sans", "Italic", QFont::Normal, QFont::StyleItalic},
        {":/PT_Sans-Web-Bold.ttf", "PT Sans", "Bold", QFont::Bold, QFont::StyleNormal},
        {":/PT_Sans-Web-BoldItalic.ttf", "PT Sans", "Bold Italic", QFont::Bold, QFont::StyleItalic},
        {":/PTM55FT.ttf", "PT Mono", "Regular", QFont::Normal, QFont::StyleNormal},
    };
    for (const Case& c : cases) {
        const QString resource = QString::fromLatin1(c.resource);
        // stored as it is, so that the window registers it without a copy
        EXPECT_EQ(QResource(resource).compressionAlgorithm(), QResource::NoCompression) << c.resource;
        const int id = QFontDatabase::addApplicationFont(resource);
        ASSERT_NE(id, -1) << c.resource;
        const QString families = QFontDatabase::applicationFontFamilies(id).join(QLatin1Char(','));
        EXPECT_EQ(families.toStdString(), c.family) << c.resource;

        // the face itself, apart from whatever the system has installed
        QFile file(resource);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.resource;
        const QRawFont face(file.readAll(), 12);
        ASSERT_TRUE(face.isValid()) << c.resource;
        EXPECT_EQ(face.familyName().toStdString(), c.family) << c.resource;
        EXPECT_EQ(face.styleName().toStdString(), c.style) << c.resource;
        EXPECT_EQ(face.weight(), c.weight) << c.resource;
        EXPECT_EQ(face.style(), c.slant) << c.resource;
    }
}

}  // namespace
}  // namespace kelo
