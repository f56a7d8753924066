#include "vesk/AtomicFileWriter.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vesk/SystemErrorText.h"

namespace vesk {

namespace {

// QSaveFile's temporary name: the target's name, a dot and six letters.
constexpr int leftoverSuffixLength = 6;

bool isAsciiLetter(QChar character) {
    const char16_t unit = character.unicode();
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

// Where QSaveFile writes for path: it follows a chain of links, at most 127
// of them, to its end, whether a file is there or not; a longer chain (a
// loop) leaves path as it is.
QString finalPath(const QString& path) {
    QFileInfo file(path);
    int depth = 128;
    while (--depth > 0 && file.isSymLink()) file.setFile(file.symLinkTarget());
    return depth > 0 ? file.absoluteFilePath() : QFileInfo(path).absoluteFilePath();
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const QString& path, NewFileAccess access)
    : path_(path), access_(access), file_(path) {
    // Writing straight into the target would lose the old contents on a failure.
    file_.setDirectWriteFallback(false);
}

bool AtomicFileWriter::isLeftoverName(const QString& fileName, const QString& targetName) {
    if (targetName.isEmpty()) return false;
    if (fileName.size() != targetName.size() + 1 + leftoverSuffixLength) return false;
    if (!fileName.startsWith(targetName) || fileName.at(targetName.size()) != QLatin1Char('.')) return false;
    for (int index = targetName.size() + 1; index < fileName.size(); ++index) {
        if (!isAsciiLetter(fileName.at(index))) return false;
    }
    return true;
}

bool AtomicFileWriter::open() {
    if (failure_ != Failure::None) return false;
    // Only this user's regular files of the writer's own pattern go, for a
    // linked target also beside the file the link leads to: a link, a folder
    // or anything else of a similar name is left alone.
    removeLeftoversBeside(path_, &isLeftoverName);
    // QSaveFile gives the temporary file the mode of the file it replaces.
    const bool replacing = QFileInfo::exists(path_);
    if (!file_.open(QIODevice::WriteOnly)) return fail(Failure::Open);
    if (access_ == NewFileAccess::OWNER_ONLY && !replacing && ::fchmod(file_.handle(), S_IRUSR | S_IWUSR) != 0) {
        const QString reason = systemErrorText(errno);
        fail(Failure::Open);
        errorString_ = reason;
        return false;
    }
    return true;
}

bool AtomicFileWriter::write(const char* data, qint64 length) {
    if (failure_ != Failure::None) return false;
    if (!file_.isOpen()) return fail(Failure::Write);
    // A write larger than Qt's buffer goes straight to the system, and one
    // that stops short says nothing of why; the rest is written again, so
    // that a lasting failure leaves the system's reason behind.
    while (length > 0) {
        const qint64 written = file_.write(data, length);
        if (written <= 0) return fail(Failure::Write);
        data += written;
        length -= written;
    }
    return true;
}

bool AtomicFileWriter::seek(qint64 position) {
    if (failure_ != Failure::None) return false;
    if (!file_.isOpen() || position < 0 || position > file_.size()) return fail(Failure::Seek);
    // Seeking flushes what is buffered, so a full disk can show up here.
    if (!file_.seek(position)) return fail(Failure::Seek);
    return true;
}

bool AtomicFileWriter::checkContents(const ContentsCheck& findFault) {
    if (failure_ != Failure::None) return false;
    if (!file_.isOpen()) return fail(Failure::Check);
    if (!file_.flush()) return fail(Failure::Write);
    const QString problem = findFault(file_.handle());
    if (!problem.isEmpty()) return fail(Failure::Check, problem);
    return true;
}

bool AtomicFileWriter::commit() {
    if (failure_ != Failure::None) return false;
    if (!file_.isOpen()) return fail(Failure::Commit);
    if (!file_.flush()) return fail(Failure::Write);
    if (!file_.commit()) return fail(Failure::Commit);
    return true;
}

void AtomicFileWriter::cancel() {
    if (file_.isOpen()) {
        file_.cancelWriting();
        file_.commit();  // with writing cancelled this only removes the temporary file
    }
}

bool AtomicFileWriter::fail(Failure failure, const QString& reason) {
    failure_ = failure;
    // taken before cancelling, which replaces the file's error text with its own
    if (!reason.isEmpty()) {
        errorString_ = reason;
    } else {
        errorString_ = failure == Failure::Write && file_.isOpen() ? writeFailureText(file_) : file_.errorString();
    }
    cancel();
    return false;
}

QString writeFailureText(QFileDevice& file) {
    (void)file.flush();  // fails again, now with the system's reason
    return file.errorString();
}

void removeLeftovers(const QString& folder, const QString& targetName, IsLeftover isLeftover) {
    DIR* directory = ::opendir(QFile::encodeName(folder).constData());
    if (directory == nullptr) return;
    const int descriptor = ::dirfd(directory);
    while (const dirent* entry = ::readdir(directory)) {
        if (!isLeftover(QFile::decodeName(entry->d_name), targetName)) continue;
        struct stat status {};
        if (::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) continue;
        ::unlinkat(descriptor, entry->d_name, 0);
    }
    ::closedir(directory);
}

void removeLeftoversBeside(const QString& path, IsLeftover isLeftover) {
    const QFileInfo file(path);
    removeLeftovers(file.absolutePath(), file.fileName(), isLeftover);
    const QFileInfo target(finalPath(path));
    if (target.absoluteFilePath() == file.absoluteFilePath()) return;
    removeLeftovers(target.absolutePath(), target.fileName(), isLeftover);
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* errorText, NewFileAccess access,
                         const AtomicFileWriter::ContentsCheck& findFault) {
    AtomicFileWriter writer(path, access);
    if (writer.open() && writer.write(bytes) && (!findFault || writer.checkContents(findFault)) && writer.commit()) {
        return true;
    }
    if (errorText != nullptr) *errorText = writer.errorString();
    return false;
}

}  // namespace vesk
