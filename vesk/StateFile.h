#pragma once

#include <QByteArray>
#include <QString>

namespace vesk {

// Reading and keeping the files that hold the program's state across runs
// (the catalogue manifest, the detector record file). They are written
// through AtomicFileWriter; these are the other half.

enum class StateFileStatus {
    Missing,     // nothing of that name
    NotRegular,  // a folder, FIFO, device or socket: refused without being opened
    Unreadable,  // a regular file that could not be opened or read to its end
    Read,
};

struct StateFileContents {
    StateFileStatus status = StateFileStatus::Missing;
    QByteArray bytes;     // the whole file when status is Read
    QString errorString;  // why it could not be read
};

// Reads a whole state file. Anything but a regular file (or a link to one)
// is refused before it is opened, so a FIFO put in its place cannot block the
// caller for ever.
StateFileContents readStateFile(const QString& path);

// Moves a state file that cannot be used out of the way, to the first free
// name of path.bak, path.1.bak, ... path.99.bak, so that the next write does
// not destroy what it held and an earlier backup is never overwritten.
// Returns the name it now has; empty when nothing is at path, when every name
// is taken or when the rename fails.
QString keepUnusableStateFile(const QString& path);

}  // namespace vesk
