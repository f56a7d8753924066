// Draws the program's own pictures (logos, icon, background, small symbols and
// the busy frames) into a folder, so that every picture in resources/pictures
// can be made again from this file:
//
//   build/resources/tools/draw_pictures -platform offscreen resources/pictures
//
// The lettering uses PT Sans from Debian's fonts-paratype.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <zlib.h>

#include <cmath>
#include <functional>

namespace {

// The one accent colour, shared by the wordmark bars, the background's top line and the lit busy
// dot.
const QColor red(225, 37, 27);
const QColor white(255, 255, 255);
// main loads both typefaces from this folder and stops when either is missing.
const QString fontFolder = QStringLiteral("/usr/share/fonts/truetype/paratype/");

// The format has an alpha channel, so save in main writes every picture started here with Qt's own
// PNG writer.
QImage canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void prepare(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Absolute spacing is in pixels; without hinting, glyph outlines are not snapped to the pixel
// grid.
QFont boldFont(int pixelSize, qreal letterSpacing) {
    QFont font(QStringLiteral("PT Sans"));
    font.setBold(true);
    font.setPixelSize(pixelSize);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// A slanted red bar followed by a word in bold capitals: the shape of both
// wordmarks (the maker's and the product family's).
QImage wordmark(const QString& word, int height, int pixelSize, qreal spacing, int markWidth, qreal textAlpha) {
    const QFont font = boldFont(pixelSize, spacing);
    const QFontMetricsF metrics(font);
    const qreal gap = height * 0.28;
    // horizontalAdvance counts the spacing after the last letter as well, which would only add
    // empty space on the right.
    const qreal textWidth = metrics.horizontalAdvance(word) - spacing;
    // Two extra pixels keep antialiased edges inside the image; for height 64 the gap is 17.92 px.
    const int width = int(std::ceil(markWidth + gap + textWidth)) + 2;
    QImage image = canvas(width, height);
    QPainter painter(&image);
    prepare(painter);

    // the mark: a broad slanted bar and a narrow one beside it
    const qreal slant = height * 0.30;
    // A parallelogram whose top edge is shifted right by slant, so every bar leans the same way.
    const auto slantedBar = [&](qreal left, qreal width) {
        QPainterPath bar;
        bar.moveTo(left + slant, 0);
        bar.lineTo(left + slant + width, 0);
        bar.lineTo(left + width, height);
        bar.lineTo(left, height);
        bar.closeSubpath();
        return bar;
    };
    // The broad bar, the space and the narrow bar take 62 %, 18 % and 20 % of markWidth − slant,
    // so the narrow bar's top right corner lands exactly at markWidth. For height 64 and markWidth
    // 46: slant 19.2, broad 16.6, narrow 5.36.
    const qreal broad = (markWidth - slant) * 0.62;
    const qreal narrow = (markWidth - slant) * 0.20;
    painter.fillPath(slantedBar(0, broad), red);
    painter.fillPath(slantedBar(broad + (markWidth - slant) * 0.18, narrow), QColor(red.red(), red.green(), red.blue(), 190));

    QColor ink = white;
    ink.setAlphaF(textAlpha);
    painter.setPen(ink);
    painter.setFont(font);
    // capHeight lies above the baseline, so this baseline puts the middle of the capitals at half
    // the height.
    const qreal baseline = (height + metrics.capHeight()) / 2.0;
    painter.drawText(QPointF(markWidth + gap, baseline), word);
    return image;
}

QImage background(int width, int height) {
    // No alpha channel, so main saves the background with saveUnfiltered; the gradient covers
    // every pixel of the uninitialised image.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    prepare(painter);
    // The glow is centred slightly above the middle and fades to near black at the corners.
    QRadialGradient glow(QPointF(width * 0.5, height * 0.42), width * 0.75);
    glow.setColorAt(0.0, QColor(52, 57, 63));
    glow.setColorAt(0.55, QColor(31, 34, 38));
    glow.setColorAt(1.0, QColor(14, 15, 17));
    painter.fillRect(image.rect(), glow);

    // faint search-coil rings rising from below the bottom edge
    const QPointF centre(width * 0.5, height * 1.35);
    // The rings share a centre below the bottom edge, at 1.35 × height. Their radius grows by
    // 0.085 × height per ring and each ellipse is 1.25 times wider than tall. Alpha falls from
    // 0.035 to 0.0116 at ring 13, so the outer rings fade but never reach zero.
    for (int ring = 0; ring < 14; ++ring) {
        const qreal radius = height * 0.55 + ring * height * 0.085;
        QColor line = white;
        line.setAlphaF(0.035 - ring * 0.0018);
        painter.setPen(QPen(line, 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, radius * 1.25, radius);
    }

    // a thin red line along the top edge
    QLinearGradient accent(0, 0, width, 0);
    // Transparent at both ends and full red in the middle, over the top 3 px.
    accent.setColorAt(0.0, QColor(red.red(), red.green(), red.blue(), 0));
    accent.setColorAt(0.5, red);
    accent.setColorAt(1.0, QColor(red.red(), red.green(), red.blue(), 0));
    painter.fillRect(QRectF(0, 0, width, 3), accent);
    return image;
}

QImage appIcon(int size) {
    QImage image = canvas(size, size);
    QPainter painter(&image);
    prepare(painter);
    // Drawn on a 64-unit grid; at 128 px one unit is 2 px.
    const qreal unit = size / 64.0;
    QRadialGradient fill(QPointF(size * 0.38, size * 0.32), size * 0.75);
    fill.setColorAt(0.0, QColor(240, 70, 58));
    fill.setColorAt(1.0, QColor(186, 24, 16));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(2 * unit, 2 * unit, 60 * unit, 60 * unit));

    // a circular arrow around a downward arrow: "update"
    QPen pen(white, 4.2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF ring(14 * unit, 14 * unit, 36 * unit, 36 * unit);
    // Angles are in sixteenths of a degree: the arc runs 300° counter-clockwise from 110°, leaving
    // a gap between 50° and 110°.
    painter.drawArc(ring, 110 * 16, 300 * 16);
    const qreal angle = 110.0 * M_PI / 180.0;
    // The arc's start on the ring of radius 18 units around (32, 32); y is subtracted because
    // screen y grows downward.
    const QPointF tip(32 * unit + 18 * unit * std::cos(angle), 32 * unit - 18 * unit * std::sin(angle));
    QPainterPath head;
    // The arrowhead triangle is drawn around that tip, on the arc's starting end.
    head.moveTo(tip + QPointF(-1 * unit, -6.5 * unit));
    head.lineTo(tip + QPointF(6.5 * unit, 0.5 * unit));
    head.lineTo(tip + QPointF(-2 * unit, 6 * unit));
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(white);
    painter.drawPath(head);

    painter.setPen(pen);
    // The shaft runs from 23 to 39 units; both head strokes meet half a unit lower so the round
    // caps join.
    painter.drawLine(QPointF(32 * unit, 23 * unit), QPointF(32 * unit, 39 * unit));
    painter.drawLine(QPointF(25.5 * unit, 33 * unit), QPointF(32 * unit, 39.5 * unit));
    painter.drawLine(QPointF(38.5 * unit, 33 * unit), QPointF(32 * unit, 39.5 * unit));
    return image;
}

// A white ring with a symbol inside, for the two buttons of the bottom bar.
QImage ringButton(int size, const std::function<void(QPainter&, qreal)>& symbol) {
    QImage image = canvas(size, size);
    QPainter painter(&image);
    prepare(painter);
    // The same grid idea on 32 units, for the 32 px buttons.
    const qreal unit = size / 32.0;
    painter.setPen(QPen(QColor(255, 255, 255, 215), 2.0 * unit));
    // The faint white fill makes the ring read as a button on the dark background.
    painter.setBrush(QColor(255, 255, 255, 18));
    painter.drawEllipse(QRectF(2 * unit, 2 * unit, 28 * unit, 28 * unit));
    symbol(painter, unit);
    return image;
}

QImage aboutButton(int size) {
    return ringButton(size, [](QPainter& painter, qreal unit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(white);
        // An "i": a round dot above a rounded stem.
        painter.drawEllipse(QRectF(14.3 * unit, 8.2 * unit, 3.4 * unit, 3.4 * unit));
        painter.drawRoundedRect(QRectF(14.4 * unit, 13.6 * unit, 3.2 * unit, 10.4 * unit), 1.2 * unit, 1.2 * unit);
    });
}

QImage moreOptionsButton(int size) {
    return ringButton(size, [](QPainter& painter, qreal unit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(white);
        for (int dot = 0; dot < 3; ++dot) {
            // Dots at 10, 16 and 22 units, centred on the 32-unit grid.
            painter.drawEllipse(QPointF((10 + dot * 6) * unit, 16 * unit), 1.9 * unit, 1.9 * unit);
        }
    });
}

QImage warning(int size) {
    QImage image = canvas(size, size);
    QPainter painter(&image);
    prepare(painter);
    const qreal s = size;
    QPainterPath triangle;
    triangle.moveTo(s * 0.5, s * 0.06);
    triangle.lineTo(s * 0.97, s * 0.90);
    triangle.lineTo(s * 0.03, s * 0.90);
    triangle.closeSubpath();
    // The round-joined pen, 8 % of the size wide, rounds the triangle's corners and grows it by
    // half the pen width on each side; at 19 px that is 0.76 px.
    painter.setPen(QPen(QColor(250, 196, 30), s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(250, 196, 30));
    painter.drawPath(triangle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 30, 30));
    // The exclamation mark's stem and dot are dark, on top of the yellow triangle.
    painter.drawRoundedRect(QRectF(s * 0.445, s * 0.32, s * 0.11, s * 0.34), s * 0.05, s * 0.05);
    painter.drawEllipse(QRectF(s * 0.44, s * 0.71, s * 0.12, s * 0.12));
    return image;
}

QImage listArrow(bool pointsDown) {
    // A fixed 16 × 10 chevron, whatever the widget size.
    QImage image = canvas(16, 10);
    QPainter painter(&image);
    prepare(painter);
    painter.setPen(QPen(QColor(60, 60, 62), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (pointsDown) {
        painter.drawPolyline(QPolygonF({QPointF(3, 2.5), QPointF(8, 7.5), QPointF(13, 2.5)}));
    } else {
        painter.drawPolyline(QPolygonF({QPointF(3, 7.5), QPointF(8, 2.5), QPointF(13, 7.5)}));
    }
    return image;
}

// Three dots of which one is lit; the three frames light them in turn.
QImage busyFrame(int lit) {
    QImage image = canvas(84, 24);
    QPainter painter(&image);
    prepare(painter);
    painter.setPen(Qt::NoPen);
    // Dot centres at x 14, 42 and 70 leave 14 px on both sides of the 84 px frame. A lit value
    // outside 0–2 lights no dot.
    for (int dot = 0; dot < 3; ++dot) {
        const bool on = dot == lit;
        QColor colour = on ? red : white;
        if (!on) colour.setAlphaF(0.30);
        const qreal radius = on ? 7.0 : 5.5;
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(14 + dot * 28, 12), radius, radius);
    }
    return image;
}

// An opaque picture as an 8-bit RGB PNG whose rows are stored without PNG's
// row filters, deflated at the highest level. The window's background is
// decoded before the window first shows, and unfiltered rows decode in about
// a third of the instructions of Qt's adaptively filtered ones; for the
// background's smooth gradients the file is even smaller.
//
//   signature, IHDR (width, height, depth 8, colour type 2, deflate, filter
//   method 0, no interlace), one IDAT (each row: filter byte 0, then R G B
//   per pixel), IEND; each chunk: length, type, data, CRC-32 of type and data
bool saveUnfiltered(const QImage& picture, const QString& path) {
    // Each pixel becomes a QRgb that the loop can read directly; any alpha is dropped.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray rows;
    // One filter byte plus three bytes per pixel; 960 × 600 gives 2881 × 600 = 1,728,600 bytes.
    rows.reserve((image.width() * 3 + 1) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        rows.append('\0');
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            rows.append(char(qRed(line[x])));
            rows.append(char(qGreen(line[x])));
            rows.append(char(qBlue(line[x])));
        }
    }
    // compressBound is zlib's worst case for this input; compress2 writes the zlib stream that a
    // PNG's IDAT data holds.
    uLongf deflatedLength = compressBound(uLong(rows.size()));
    QByteArray deflated(int(deflatedLength), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflatedLength,
                  reinterpret_cast<const Bytef*>(rows.constData()), uLong(rows.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return false;
    }
    // Cut to the length compress2 actually wrote.
    deflated.truncate(int(deflatedLength));

    // PNG writes its lengths, sizes and CRCs as big-endian 32-bit values.
    const auto bigEndian = [](quint32 value) {
        const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type) + data;
        // The CRC covers the type and the data but not the length field.
        const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
        return bigEndian(quint32(data.size())) + typed + bigEndian(crc);
    };
    // Width and height come first, then the five one-byte header fields.
    QByteArray header = bigEndian(quint32(image.width())) + bigEndian(quint32(image.height()));
    header.append("\x08\x02\x00\x00\x00", 5);
    QFile file(path);
    // False also when the file cannot be opened, so main reports the path.
    return file.open(QIODevice::WriteOnly) &&
           file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflated) +
                      chunk("IEND", {})) > 0;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    QTextStream err(stderr);
    // QGuiApplication removes its own options such as "-platform offscreen" from the arguments, so
    // exactly the program name and the folder must remain.
    if (arguments.size() != 2) {
        err << "usage: draw_pictures [-platform offscreen] <output folder>\n";
        return 2;
    }
    for (const char* file : {"PTS55F.ttf", "PTS75F.ttf"}) {
        // Both typefaces must load before anything is drawn; otherwise the tool exits with 1 and
        // writes no picture.
        if (QFontDatabase::addApplicationFont(fontFolder + QLatin1String(file)) < 0) {
            err << "cannot load " << fontFolder << file << " (install fonts-paratype)\n";
            return 1;
        }
    }
    // The folder is not created, so it must already exist.
    const QDir folder(arguments.at(1));
    const auto save = [&](const QImage& image, const char* name) {
        const QString path = folder.filePath(QLatin1String(name));
        // Opaque pictures go through saveUnfiltered; pictures with an alpha channel go through
        // Qt's PNG writer.
        const bool opaque = !image.hasAlphaChannel();
        if (!(opaque ? saveUnfiltered(image, path) : image.save(path, "PNG"))) {
            err << "cannot write " << path << "\n";
            return false;
        }
        return true;
    };
    // With &=, a failed save does not stop the rest: every picture is attempted and the exit code
    // is 1 if any failed.
    bool ok = true;
    ok &= save(background(960, 600), "KVR-Updater-BG-50pct.png");
    // Both large wordmarks share every measure and differ only in their word.
    ok &= save(wordmark(QStringLiteral("KORVEX"), 64, 66, 6.0, 46, 1.0), "ostrel2.png");
    ok &= save(wordmark(QStringLiteral("QUORVEL"), 64, 66, 6.0, 46, 1.0), "KVR-logo.png");
    // The small variant scales every measure down to an 18 px height and dims the word to 72 %
    // opacity.
    ok &= save(wordmark(QStringLiteral("QUORVEL"), 18, 19, 2.2, 14, 0.72), "KVR-logo-small.png");
    ok &= save(appIcon(128), "Quorvel-update-App-Icon-No-BG.png");
    ok &= save(aboutButton(32), "about.png");
    ok &= save(moreOptionsButton(32), "more-options.png");
    ok &= save(warning(19), "Warning-19.png");
    ok &= save(listArrow(true), "expand-list-arrow.png");
    ok &= save(listArrow(false), "collapse-list-arrow.png");
    // Frame n lights dot n, so busy-1 to busy-3 light the three dots from left to right.
    ok &= save(busyFrame(0), "busy-1.png");
    ok &= save(busyFrame(1), "busy-2.png");
    ok &= save(busyFrame(2), "busy-3.png");
    return ok ? 0 : 1;
}
