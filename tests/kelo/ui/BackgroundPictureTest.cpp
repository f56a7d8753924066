// The window's background is decoded before the window first shows, so its
// file is kept in the form that decodes fastest: an RGB PNG whose rows carry
// no row filter. A picture saved again through QImage::save (adaptive
// filters) would show the same but triple the decoding work at start-up.
#include <QByteArray>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>

namespace kelo {
namespace {

std::uint32_t bigEndian32(const QByteArray& bytes, int at) {
    const auto byte = [&](int index) { return std::uint32_t(std::uint8_t(bytes.at(at + index))); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

TEST(BackgroundPictureTest, IsAnRgbPngWhoseRowsAreStoredWithoutRowFilters) {
    QFile file(QStringLiteral(":/KVR-Updater-BG-50pct.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    ASSERT_TRUE(png.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)));

    QByteArray header;
    QByteArray deflated;
    for (int at = 8; at + 12 <= png.size();) {
        const int length = int(bigEndian32(png, at));
        const QByteArray type = png.mid(at + 4, 4);
        ASSERT_LE(at + 12 + length, png.size()) << "chunk " << type.constData() << " runs past the end";
        if (type == "IHDR") header = png.mid(at + 8, length);
        if (type == "IDAT") deflated += png.mid(at + 8, length);
        at += 12 + length;
    }
    ASSERT_EQ(header.size(), 13);
    const int width = int(bigEndian32(header, 0));
    const int height = int(bigEndian32(header, 4));
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(header.at(8), 8) << "bit depth";
    EXPECT_EQ(header.at(9), 2) << "colour type RGB";
    EXPECT_EQ(header.at(12), 0) << "not interlaced";

    // qUncompress takes the expected length, big-endian, before a zlib stream
    const int rowLength = 1 + 3 * width;
    const int expected = rowLength * height;
    const char lengthPrefix[] = {char(expected >> 24), char(expected >> 16), char(expected >> 8), char(expected)};
    const QByteArray rows = qUncompress(QByteArray(lengthPrefix, 4) + deflated);
    ASSERT_EQ(rows.size(), expected);
    int filteredRows = 0;
    for (int row = 0; row < height; ++row) {
        if (rows.at(row * rowLength) != 0) ++filteredRows;
    }
    EXPECT_EQ(filteredRows, 0);

    EXPECT_EQ(QImage(file.fileName()).size(), QSize(width, height));
}

}  // namespace
}  // namespace kelo
