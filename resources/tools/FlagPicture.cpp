// Turns one 16 x 11 flag of Debian's famfamfam-flag-png into the 36 x 24
// picture the window's language label shows: every pixel doubled (so the flag
// stays sharp instead of being smeared by a fractional scale) and centred on a
// transparent canvas of exactly the label's size.
//
//   flag_picture <flag.png> <output.png>

#include <QImage>
#include <QPainter>
#include <QTextStream>

int main(int argc, char** argv) {
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: flag_picture <flag.png> <output.png>\n";
        return 2;
    }
    const QImage flag(QString::fromLocal8Bit(argv[1]));
    if (flag.isNull()) {
        err << "cannot read " << argv[1] << "\n";
        return 1;
    }
    const QImage doubled = flag.scaled(flag.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage picture(36, 24, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.drawImage((picture.width() - doubled.width()) / 2, (picture.height() - doubled.height()) / 2, doubled);
    painter.end();
    if (!picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        err << "cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
