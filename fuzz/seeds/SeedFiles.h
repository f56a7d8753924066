#pragma once

// What the seed generators of text inputs share: the corpus folder from the
// command line and one file per seed.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <optional>

namespace fuzzing {

// The corpus folder, the one argument; empty after a usage line.
inline std::optional<QDir> corpusFolder(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return std::nullopt;
    }
    return QDir(QString::fromLocal8Bit(argv[1]));
}

inline bool writeSeed(const QDir& corpus, const char* name, const QByteArray& bytes) {
    QFile file(corpus.filePath(QString::fromLatin1(name)));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace fuzzing
