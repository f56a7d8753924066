#include "kelo/catalogue/TemporaryImageFile.h"

#include <QDir>

namespace kelo {

std::unique_ptr<QTemporaryFile> createTemporaryImageFile(const QString& suffix) {
    auto file = std::make_unique<QTemporaryFile>(
        QStringLiteral("%1%2%3").arg(QDir::tempPath(), QStringLiteral("/XXXXXX"), suffix));
    // Opening makes the unique name and the file on disk; the extractor
    // writes the image into it later by name, so it is closed again at once.
    // A failed open leaves the file name empty, which is reported where the
    // image is written.
    (void)file->open();
    file->close();
    return file;
}

}  // namespace kelo
