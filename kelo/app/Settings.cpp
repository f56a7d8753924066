#include "kelo/app/Settings.h"

#include <QDataStream>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kelo/app/IniText.h"
#include "kelo/core/TimeBase.h"
#include "vesk/AtomicFileWriter.h"
#include "vesk/StateFile.h"
#include "vesk/SystemErrorText.h"

namespace kelo {

const char* const organisationName = "Quorvel";
const char* const settingsApplicationName = "\"quorvel-update-utility\"";

namespace {

QString& settingsRoot() {
    static QString root = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return root;
}

// A rewrite that fails keeps failing while the disk stays full; the log says
// so once a run.
bool& saveFailureReported() {
    static bool reported = false;
    return reported;
}

// Whether QSettings looks a key up under its own name. It reads "=x" as an
// empty key, and keys under "[]" or written "\x" or "x\" with a "/" at an
// end, but looks such a name up as another key: "/x" as "x", "a//b" as "a/b".
bool isReachable(const QString& key) {
    return !key.isEmpty() && !key.startsWith(QLatin1Char('/')) && !key.endsWith(QLatin1Char('/')) &&
           !key.contains(QLatin1String("//"));
}

// A key that cannot be reached is kept without a value.
QMap<QString, QVariant> valuesOf(const QSettings& settings) {
    QMap<QString, QVariant> values;
    for (const QString& key : settings.allKeys()) {
        values.insert(key, isReachable(key) ? settings.value(key) : QVariant());
    }
    return values;
}

// How a read through QSettings went.
enum class Read { DONE, NO_DESCRIPTOR_NAMES, FAILED };

QString descriptorName(int descriptor) { return QStringLiteral("/proc/self/fd/%1").arg(descriptor); }

// A copy of descriptor under whose name QSettings reads the file afresh.
// That name, /proc/self/fd/<copy>, reaches a file without a name too, as the
// atomic writer's temporary file often is. QSettings keeps what it read of a
// file under the file's name and reads it again only when the size or the
// modification time (to the millisecond) found under that name changed,
// which two saves in quick succession need not change; so a number under
// whose name QSettings last found a file of this size and time is passed
// over for the next free one. -1 when no copy can be made.
int uncachedCopy(int descriptor) {
    static std::map<int, std::pair<qint64, QDateTime>> lastFound;
    std::vector<int> passedOver;
    int copy = -1;
    while ((copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0)) >= 0) {
        const QFileInfo info(descriptorName(copy));
        const std::pair<qint64, QDateTime> found{info.size(), info.lastModified()};
        const auto last = lastFound.find(copy);
        if (last == lastFound.end() || last->second != found) {
            lastFound[copy] = found;
            break;
        }
        passedOver.push_back(copy);
    }
    for (const int other : passedOver) ::close(other);
    return copy;
}

// Every value of the file name as QSettings reads it.
bool readValuesThrough(const QString& name, QMap<QString, QVariant>& values) {
    const QSettings reader(name, QSettings::IniFormat);
    if (reader.status() == QSettings::AccessError) return false;
    values = valuesOf(reader);
    return true;
}

// Every value of an open regular file as QSettings reads it now, through the
// name of an uncached copy. The descriptor's own name must lead to the file
// first: it does not where no /proc is mounted, or where /proc is that of
// another process namespace.
Read readValues(int descriptor, QMap<QString, QVariant>& values) {
    struct stat file {};
    if (::fstat(descriptor, &file) != 0 || !S_ISREG(file.st_mode)) return Read::FAILED;
    struct stat named {};
    if (::stat(QFile::encodeName(descriptorName(descriptor)).constData(), &named) != 0 || named.st_dev != file.st_dev ||
        named.st_ino != file.st_ino) {
        return Read::NO_DESCRIPTOR_NAMES;
    }
    const int copy = uncachedCopy(descriptor);
    if (copy < 0) return Read::FAILED;
    const bool read = readValuesThrough(descriptorName(copy), values);
    ::close(copy);
    return read ? Read::DONE : Read::FAILED;
}

// Every value of the settings file open at descriptor, as readValues reads
// them; where descriptor names do not lead to the file, through its path,
// the only name QSettings can then read.
bool readOpenedFile(int descriptor, const QString& path, QMap<QString, QVariant>& values) {
    switch (readValues(descriptor, values)) {
    case Read::DONE: return true;
    case Read::NO_DESCRIPTOR_NAMES: return readValuesThrough(path, values);
    case Read::FAILED: return false;
    }
    return false;
}

QString notReadThroughQSettings() { return QStringLiteral("the file could not be read through QSettings"); }

// A value as QSettings reads back what the writer wrote of it.
QVariant readBackForm(const QVariant& value) {
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
        return value.toString();
    default:
        return value;
    }
}

QByteArray serialised(const QVariant& value) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    return bytes;
}

bool readsAs(const QVariant& read, const QVariant& expected) {
    return read.userType() == expected.userType() && (read == expected || serialised(read) == serialised(expected));
}

// How long a save waits for another program's save of the same file, and
// how often it looks again meanwhile. A save holds the lock while it reads
// the file, writes the new one and reads that back, a few small files.
constexpr int lockWaitMs = 5000;
constexpr int lockPollMs = 10;

QString systemError() { return vesk::systemErrorText(errno); }

// The lock that every save of one settings file takes around its read,
// change and replace: flock() on "<file>.lock" beside it, so that two
// programs saving at once each keep what the other wrote. The kernel lets go
// of it when its holder ends, also when it is killed. The lock file holds
// nothing and stays. Anything but a regular file under its name (a FIFO, a
// link) is refused, so it can neither block the open nor lead elsewhere.
// flock() needs only a descriptor open for reading, so a lock file that
// cannot be written (the user's own read-only file, one a run as root left
// in the user's folder) still serves.
class SaveLock {
public:
    explicit SaveLock(const QString& settingsPath) : path_(settingsPath + QStringLiteral(".lock")) {}
    ~SaveLock() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    // False, with the reason, when the lock could not be taken in time.
    bool take(QString& reason) {
        const QByteArray path = QFile::encodeName(path_);
        constexpr int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
        descriptor_ = ::open(path.constData(), O_RDWR | O_CREAT | flags, S_IRUSR | S_IWUSR);
        if (descriptor_ < 0 && errno != ELOOP) {
            const QString writeError = systemError();
            descriptor_ = ::open(path.constData(), O_RDONLY | flags);
            // One that is there but cannot be opened at all is in the way for
            // good, and only its removal helps.
            if (descriptor_ < 0 && errno != ELOOP) {
                reason = QStringLiteral("the lock file \"%1\" cannot be opened - %2").arg(path_, writeError);
                if (errno != ENOENT) reason += QStringLiteral("; it holds nothing and may be removed");
                return false;
            }
        }
        if (descriptor_ < 0) return refuse(reason);
        struct stat status {};
        if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) return refuse(reason);
        QElapsedTimer waited;
        waited.start();
        while (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                reason = QStringLiteral("the lock file \"%1\" cannot be locked - %2").arg(path_, systemError());
                return false;
            }
            if (waited.hasExpired(TimeBase::ms(lockWaitMs))) {
                reason = QStringLiteral("another program kept the lock file \"%1\" locked").arg(path_);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(TimeBase::ms(lockPollMs)));
        }
        return true;
    }

private:
    bool refuse(QString& reason) {
        reason = QStringLiteral("the lock file \"%1\" is not a regular file").arg(path_);
        return false;
    }

    const QString path_;
    int descriptor_ = -1;
};

// Earlier versions of the program let Qt's INI writer draft the file under
// names of the form "<file>.XXXXXX" (six letters), with Qt's lock file
// "<file>.XXXXXX.lock" and Qt's own temporary copy "<file>.XXXXXX.YYYYYY"
// beside the draft; a run killed during a save left them, most with every
// key of the file.
//
// This clean-up, with removeEarlierDrafts below, can go once no installation
// of such a version is left to be updated from: the drafts in the memory
// folders are gone at the next restart anyway, and the first save of any
// version that has it removes those beside the file.
bool isEarlierDraftName(const QString& name, const QString& target) {
    const int draftLength = target.size() + 7;
    if (name.size() < draftLength || !vesk::AtomicFileWriter::isLeftoverName(name.left(draftLength), target)) {
        return false;
    }
    const QString rest = name.mid(draftLength);
    return rest.isEmpty() || rest == QLatin1String(".lock") ||
           vesk::AtomicFileWriter::isLeftoverName(name, name.left(draftLength));
}

// Beside the file at every save, and beside the file it leads to when it is
// a link; in the memory folders where earlier versions drafted (the user's
// runtime folder, the shared-memory folder) once a run, at its first save.
// Only this user's regular files of those names go, never through a link.
void removeEarlierDrafts(const QString& path) {
    vesk::removeLeftoversBeside(path, &isEarlierDraftName);
    static QSet<QString> memoryFoldersDone;
    for (const QString& folder : {qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/dev/shm")}) {
        if (folder.isEmpty() || memoryFoldersDone.contains(folder)) continue;
        memoryFoldersDone.insert(folder);
        vesk::removeLeftovers(folder, QFileInfo(path).fileName(), &isEarlierDraftName);
    }
}

bool writeSettings(const QString& path, const QMap<QString, QVariant>& changes, QString& reason) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    SaveLock lock(path);
    if (!lock.take(reason)) return false;
    removeEarlierDrafts(path);
    // What is in the file now: another program may have saved since this
    // one read it. Its text and its values come from one open of it.
    const vesk::OpenStateFile file(path);
    const vesk::StateFileContents current = file.readAll();
    switch (current.status) {
    case vesk::StateFileStatus::Missing:
    case vesk::StateFileStatus::Read: break;
    case vesk::StateFileStatus::NotRegular:
    case vesk::StateFileStatus::Unreadable:
        reason = current.errorString;
        return false;
    }
    // The written file first, so that a save where no descriptor has a name
    // says so of the file it could not check; then what it is held against,
    // the file as it is.
    const auto findFault = [&](int written) {
        QMap<QString, QVariant> after;
        switch (readValues(written, after)) {
        case Read::DONE: break;
        case Read::NO_DESCRIPTOR_NAMES:
            return QStringLiteral("the written file cannot be read back because /proc/self/fd is not available");
        case Read::FAILED: return QStringLiteral("the written file could not be read back");
        }
        QMap<QString, QVariant> before;
        if (current.status == vesk::StateFileStatus::Read && readValues(file.descriptor(), before) != Read::DONE) {
            return notReadThroughQSettings();
        }
        const QString key = firstKeyNotReadBack(before, changes, after);
        if (key.isEmpty()) return QString();
        return QStringLiteral("the key \"%1\" did not read back as saved").arg(key);
    };
    return vesk::writeFileAtomically(path, iniTextWithChanges(current.bytes, changes), &reason,
                                     vesk::NewFileAccess::OWNER_ONLY, findFault);
}

}  // namespace

void setSettingsRoot(const QString& root) {
    settingsRoot() = root;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root);
}

QString settingsFilePath() {
    return QStringLiteral("%1/%2/%3.ini")
        .arg(settingsRoot(), QLatin1String(organisationName), QLatin1String(settingsApplicationName));
}

SettingsFile::SettingsFile(const QString& path) : path_(path) {
    const vesk::OpenStateFile file(path);
    const auto cannotBeRead = [&](const QString& reason) {
        return QStringLiteral("Settings file \"%1\" cannot be read, starting with the default settings and leaving "
                              "it unchanged - %2")
            .arg(path, reason);
    };
    switch (file.status()) {
    case vesk::StateFileStatus::Missing: return;
    case vesk::StateFileStatus::NotRegular:
        problem_ = QStringLiteral("Settings file \"%1\" is not a regular file, starting with the default settings "
                                  "and leaving it unchanged")
                       .arg(path);
        return;
    case vesk::StateFileStatus::Unreadable: problem_ = cannotBeRead(file.errorString()); return;
    case vesk::StateFileStatus::Read:
        if (!readOpenedFile(file.descriptor(), path, values_)) problem_ = cannotBeRead(notReadThroughQSettings());
        return;
    }
}

SettingsFile::~SettingsFile() { save(); }

void SettingsFile::setValue(Setting setting, const QVariant& value) {
    if (value.userType() != settingKey(setting).type) {
        throw std::invalid_argument("the setting " + settingName(setting).toStdString() + " cannot hold a value of type " +
                                    (value.typeName() != nullptr ? value.typeName() : "invalid"));
    }
    values_.insert(settingName(setting), value);
    changes_.insert(settingName(setting), value);
}

bool SettingsFile::save() {
    if (changes_.isEmpty()) return true;
    // A file that was not used at the start is not replaced either.
    if (!problem_.isEmpty()) return false;
    QString reason;
    if (!writeSettings(path_, changes_, reason)) {
        if (!saveFailureReported()) {
            saveFailureReported() = true;
            qWarning().noquote() << QStringLiteral("Settings file \"%1\" could not be saved, left unchanged - %2")
                                        .arg(path_, reason);
        }
        return false;
    }
    changes_.clear();
    return true;
}

QString firstKeyNotReadBack(const QMap<QString, QVariant>& before, const QMap<QString, QVariant>& changes,
                            const QMap<QString, QVariant>& after) {
    QMap<QString, QVariant> expected = before;
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        expected.insert(change.key(), readBackForm(change.value()));
    }
    QStringList keys = expected.keys() + after.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString& key : keys) {
        if (!expected.contains(key) || !after.contains(key) || !readsAs(after.value(key), expected.value(key))) {
            return key;
        }
    }
    return {};
}

std::unique_ptr<SettingsFile> openSettings() { return std::make_unique<SettingsFile>(settingsFilePath()); }

}  // namespace kelo
