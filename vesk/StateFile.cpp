#include "vesk/StateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vesk {

namespace {

constexpr int maximumBackups = 100;

QString backupName(const QString& path, int number) {
    if (number == 0) return path + QStringLiteral(".bak");
    return path + QLatin1Char('.') + QString::number(number) + QStringLiteral(".bak");
}

bool isTaken(const QString& name) {
    const QFileInfo info(name);
    return info.exists() || info.isSymLink();  // a dangling link takes its name too
}

}  // namespace

StateFileContents readStateFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        if (info.isSymLink()) return {StateFileStatus::Unreadable, {}, QStringLiteral("Link to nothing")};
        return {StateFileStatus::Missing, {}, {}};
    }
    if (!info.isFile()) return {StateFileStatus::NotRegular, {}, QStringLiteral("Not a regular file")};

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {StateFileStatus::Unreadable, {}, file.errorString()};
    // replaced by something else between the look and the open
    if (file.isSequential()) return {StateFileStatus::NotRegular, {}, QStringLiteral("Not a regular file")};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return {StateFileStatus::Unreadable, {}, file.errorString()};
    return {StateFileStatus::Read, bytes, {}};
}

QString keepUnusableStateFile(const QString& path) {
    if (!isTaken(path)) return {};
    for (int number = 0; number < maximumBackups; ++number) {
        const QString name = backupName(path, number);
        if (isTaken(name)) continue;
        // QDir::rename never falls back to copying, which would open the
        // file and could block on a FIFO.
        return QDir().rename(path, name) ? name : QString();
    }
    return {};
}

}  // namespace vesk
