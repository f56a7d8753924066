#include "kelo/catalogue/BlockImageCopy.h"

#include <QByteArray>

namespace kelo {

BlockImageCopy copyBlockImage(vesk::zpkv3::ZpkBlock::DataSource& source, QIODevice& output) {
    QByteArray buffer(copyPieceSize, Qt::Uninitialized);
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer.data());
    source.reset();
    while (!source.atEnd()) {
        const std::uint32_t count = source.read(bytes, copyPieceSize);
        // A source that delivers nothing yet does not report its end would
        // otherwise keep this loop spinning inside the caller's timer tick.
        if (count == 0) return BlockImageCopy::SOURCE_ENDED_EARLY;
        if (output.write(buffer.constData(), qint64(count)) != qint64(count)) return BlockImageCopy::WRITE_FAILED;
    }
    source.close();
    return BlockImageCopy::COPIED;
}

}  // namespace kelo
