#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace vesk {

// Reading and keeping the files that hold the program's state across runs
// (the catalogue manifest, the detector record file, the settings file).
// They are written through AtomicFileWriter; these are the other half.

enum class StateFileStatus {
    Missing,     // nothing of that name
    NotRegular,  // a folder, FIFO, device or socket: never read
    Unreadable,  // a regular file that could not be opened or read to its end, or one too large to be read whole
    Read,        // read whole (for an OpenStateFile: open, to be read)
};

// The largest state file that is read: 64 MiB. The files the program writes
// hold a few kilobytes (the manifest about one per package), and QByteArray,
// so every Qt reader, holds at most 2 147 483 622 bytes and reads a larger
// file as empty without an error. A larger file is unreadable, judged by
// fstat() before anything is read, so it is never taken for an empty one.
constexpr qint64 maximumStateFileSize = qint64(64) * 1024 * 1024;

struct StateFileContents {
    StateFileStatus status = StateFileStatus::Missing;
    QByteArray bytes;     // the whole file when status is Read
    QString errorString;  // why it could not be read
};

// A state file opened once, for reading: open() with O_NONBLOCK, so that a
// FIFO put in its place cannot block the caller for ever, then fstat() on
// what was opened, which no later change of the name can alter. Anything but
// a regular file within maximumStateFileSize is closed at once. Everything
// read of the file is read from this descriptor (or through its own
// /proc/self/fd name), never by opening the path again.
class OpenStateFile {
public:
    explicit OpenStateFile(const QString& path);
    ~OpenStateFile();
    OpenStateFile(const OpenStateFile&) = delete;
    OpenStateFile& operator=(const OpenStateFile&) = delete;

    // Read when the file is open; otherwise why not, with errorString().
    StateFileStatus status() const { return status_; }
    const QString& errorString() const { return errorString_; }
    // The open descriptor; -1 unless status() is Read.
    int descriptor() const { return descriptor_; }

    // The whole file, read from the descriptor; the status and reason of the
    // open when it is not open.
    StateFileContents readAll() const;

private:
    StateFileStatus status_ = StateFileStatus::Missing;
    QString errorString_;
    int descriptor_ = -1;
};

// Reads a whole state file through an OpenStateFile.
StateFileContents readStateFile(const QString& path);

// Moves a state file that cannot be used out of the way, to the first free
// name of path.bak, path.1.bak, ... path.99.bak, so that the next write does
// not destroy what it held and an earlier backup is never overwritten.
// Returns the name it now has; empty when nothing is at path, when every name
// is taken or when the rename fails.
QString keepUnusableStateFile(const QString& path);

}  // namespace vesk
