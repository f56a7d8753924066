#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace vesk {

// Replaces a file in one step: the new contents go to a temporary file beside
// it, which is renamed over the old file only when every byte was written.
// A crash, a full disk or a write error leaves either the old file or the new
// one, never a file cut short.
//
// Writes are checked as they go and the buffer is flushed explicitly before
// the commit: a write error that would only show while QSaveFile flushes its
// own buffer inside commit() (a full disk, a file-size limit) does not stop
// Qt 5.15 from renaming the cut-short temporary file over the old one.
class AtomicFileWriter {
public:
    enum class Failure { None, Open, Write, Seek, Commit };

    explicit AtomicFileWriter(const QString& path);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file. False when it cannot be created.
    bool open();
    // Writes bytes at the position. The first failure sticks: later writes
    // and the commit fail.
    bool write(const char* data, qint64 length);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Moves the write position within what was written so far (or to its end).
    bool seek(qint64 position);
    qint64 pos() const { return file_.pos(); }
    // Puts the new contents in place. False, with the temporary file removed
    // and the old file untouched, after any failure.
    bool commit();
    // Removes the temporary file and leaves the old file as it is.
    void cancel();

    Failure failure() const { return failure_; }
    // Why the first failure happened.
    QString errorString() const { return errorString_; }

private:
    bool fail(Failure failure);

    QSaveFile file_;
    Failure failure_ = Failure::None;
    QString errorString_;
};

// Writes bytes to path through an AtomicFileWriter; false after any failure,
// with errorText (when given) set to the reason.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* errorText = nullptr);

}  // namespace vesk
