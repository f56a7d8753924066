#include "vesk/StateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vesk/SystemErrorText.h"

namespace vesk {

namespace {

constexpr int maximumBackups = 100;

QString tooLarge() { return QStringLiteral("Larger than %1 bytes").arg(maximumStateFileSize); }

QString backupName(const QString& path, int number) {
    if (number == 0) return path + QStringLiteral(".bak");
    return path + QLatin1Char('.') + QString::number(number) + QStringLiteral(".bak");
}

bool isTaken(const QString& name) {
    const QFileInfo info(name);
    return info.exists() || info.isSymLink();  // a dangling link takes its name too
}

}  // namespace

OpenStateFile::OpenStateFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Regular files ignore O_NONBLOCK; a FIFO opens at once instead of
    // waiting for a writer, and fstat() below turns it away.
    int descriptor = -1;
    do {
        descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        const int error = errno;
        struct stat found {};
        if (error == ENOENT || error == ENOTDIR) {
            if (::lstat(name.constData(), &found) == 0 && S_ISLNK(found.st_mode)) {
                status_ = StateFileStatus::Unreadable;
                errorString_ = QStringLiteral("Link to nothing");
            }
            return;
        }
        // Only to name the reason: a socket cannot be opened at all, and a
        // FIFO or device may lack the permission.
        if (::stat(name.constData(), &found) == 0 && !S_ISREG(found.st_mode)) {
            status_ = StateFileStatus::NotRegular;
            errorString_ = QStringLiteral("Not a regular file");
            return;
        }
        status_ = StateFileStatus::Unreadable;
        errorString_ = systemErrorText(error);
        return;
    }
    struct stat file {};
    if (::fstat(descriptor, &file) != 0) {
        status_ = StateFileStatus::Unreadable;
        errorString_ = systemErrorText(errno);
    } else if (!S_ISREG(file.st_mode)) {
        status_ = StateFileStatus::NotRegular;
        errorString_ = QStringLiteral("Not a regular file");
    } else if (file.st_size > maximumStateFileSize) {
        status_ = StateFileStatus::Unreadable;
        errorString_ = tooLarge();
    } else {
        status_ = StateFileStatus::Read;
        descriptor_ = descriptor;
        return;
    }
    ::close(descriptor);
}

OpenStateFile::~OpenStateFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

StateFileContents OpenStateFile::readAll() const {
    if (descriptor_ < 0) return {status_, {}, errorString_};
    constexpr qint64 chunk = 64 * 1024;
    QByteArray bytes;
    for (;;) {
        const qint64 offset = bytes.size();
        // One byte past the limit shows a file that grew beyond it since it
        // was opened.
        const qint64 wanted = std::min(chunk, maximumStateFileSize + 1 - offset);
        bytes.resize(static_cast<int>(offset + wanted));
        const ssize_t count = ::pread(descriptor_, bytes.data() + offset, static_cast<size_t>(wanted), offset);
        if (count < 0 && errno == EINTR) {
            bytes.resize(static_cast<int>(offset));
            continue;
        }
        if (count < 0) return {StateFileStatus::Unreadable, {}, systemErrorText(errno)};
        bytes.resize(static_cast<int>(offset + count));
        if (bytes.size() > maximumStateFileSize) return {StateFileStatus::Unreadable, {}, tooLarge()};
        if (count == 0) return {StateFileStatus::Read, bytes, {}};
    }
}

StateFileContents readStateFile(const QString& path) { return OpenStateFile(path).readAll(); }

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
