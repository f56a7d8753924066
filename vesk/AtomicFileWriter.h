#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <functional>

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
//
// The temporary file is named after the target plus a dot and six letters
// ("state.json.tEEFkw") where the platform cannot create it unnamed. A run
// that is killed while writing leaves it behind; open() removes such
// leftovers beside the target before it writes again. For a target that is a
// link QSaveFile follows the chain of links and writes beside the file at its
// end, so the leftovers are removed there too.
//
// The new file keeps the mode of the file it replaces. Where there was none,
// it gets the mode the process's umask allows, or with OWNER_ONLY is
// readable and writable by its owner alone (0600) before its first byte is
// written.
enum class NewFileAccess { UMASK, OWNER_ONLY };

class AtomicFileWriter {
public:
    enum class Failure { None, Open, Write, Seek, Check, Commit };
    // Looks at the written contents through the temporary file's descriptor:
    // it reads them with pread or through an open of its own
    // (/proc/self/fd/<n>), and neither writes to the file nor moves its
    // position. Returns an empty text when the contents will do, else why not.
    using ContentsCheck = std::function<QString(int descriptor)>;

    explicit AtomicFileWriter(const QString& path, NewFileAccess access = NewFileAccess::UMASK);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Removes leftover temporary files of the target, then creates the
    // temporary file. False when it cannot be created.
    bool open();
    // Writes bytes at the position. The first failure sticks: later writes
    // and the commit fail.
    bool write(const char* data, qint64 length);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Moves the write position within what was written so far (or to its end).
    bool seek(qint64 position);
    qint64 pos() const { return file_.pos(); }
    // Flushes what was written and runs findFault on it. False, with its
    // reason, the temporary file removed and the old file untouched, when it
    // finds fault, and after any earlier failure.
    bool checkContents(const ContentsCheck& findFault);
    // Puts the new contents in place. False, with the temporary file removed
    // and the old file untouched, after any failure.
    bool commit();
    // Removes the temporary file and leaves the old file as it is.
    void cancel();

    Failure failure() const { return failure_; }
    // Why the first failure happened.
    QString errorString() const { return errorString_; }

    // Whether fileName has the form of this writer's temporary file for a
    // target named targetName.
    static bool isLeftoverName(const QString& fileName, const QString& targetName);

private:
    bool fail(Failure failure, const QString& reason = QString());

    const QString path_;
    const NewFileAccess access_;
    QSaveFile file_;
    Failure failure_ = Failure::None;
    QString errorString_;
};

// Why the last write to file failed. A write that fails inside Qt's buffer
// reports only "Unknown error"; flushing what is left makes the system say
// why ("No space left on device", "File too large"), and that text is
// returned. Call it only after a failed write: it flushes the file.
QString writeFailureText(QFileDevice& file);

// Whether name has the form of something that a killed write of the file
// named targetName left beside it.
using IsLeftover = bool (*)(const QString& name, const QString& targetName);

// Removes from folder what killed writes of the file named targetName left:
// this user's regular files whose names isLeftover accepts, each looked at
// and removed by its name within the open folder, never through a link.
void removeLeftovers(const QString& folder, const QString& targetName, IsLeftover isLeftover);
// The same beside path and, when path is a link, beside the file that its
// chain of links ends at (also one that does not exist yet), named as it is
// named there.
void removeLeftoversBeside(const QString& path, IsLeftover isLeftover);

// Writes bytes to path through an AtomicFileWriter, with findFault (when
// given) run on the written contents before the commit; false after any
// failure, with errorText (when given) set to the reason.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* errorText = nullptr,
                         NewFileAccess access = NewFileAccess::UMASK,
                         const AtomicFileWriter::ContentsCheck& findFault = AtomicFileWriter::ContentsCheck());

}  // namespace vesk
