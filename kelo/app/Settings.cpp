#include "kelo/app/Settings.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "vesk/AtomicFileWriter.h"
#include "vesk/StateFile.h"

namespace kelo {

const char* const settingsOrganisationName = "Quorvel";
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

QMap<QString, QVariant> valuesOf(const QSettings& settings) {
    QMap<QString, QVariant> values;
    for (const QString& key : settings.allKeys()) values.insert(key, settings.value(key));
    return values;
}

// Qt's INI writer does not say why it failed or wrote less than the whole
// file, so writing on at the end of the scratch file asks the system again
// ("No space left on device", "File too large"); when the system takes it,
// Qt's failure is all there is to say.
QString systemReason(const QString& scratch, const QString& qtFailure) {
    QFile file(scratch);
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered)) return file.errorString();
    const QByteArray probe(4096, '\n');
    for (qint64 written = 0; written < probe.size();) {
        const qint64 count = file.write(probe.constData() + written, probe.size() - written);
        if (count <= 0) return file.errorString();
        written += count;
    }
    return qtFailure;
}

// Qt keeps what it read of a settings file and reads it again only when its
// size or its modification time (to the millisecond) changed. A rewrite of the
// same size within the same millisecond would go unseen by the next settings
// object of the run, so the new file's time is moved past the old one's.
void keepModificationTimeAhead(const QString& path, const QDateTime& previous) {
    if (!previous.isValid() || QFileInfo(path).lastModified() > previous) return;
    QFile file(path);
    if (file.open(QIODevice::ReadWrite)) file.setFileTime(previous.addMSecs(1), QFileDevice::FileModificationTime);
}

// A folder on a file system that lives in memory (tmpfs), which the user can
// write into; with mustBePrivate, also the user's own and closed to others.
bool isMemoryFolder(const QByteArray& folder, bool mustBePrivate) {
    struct statfs fileSystem {};
    if (::statfs(folder.constData(), &fileSystem) != 0 || fileSystem.f_type != TMPFS_MAGIC) return false;
    struct stat status {};
    if (::stat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    if (mustBePrivate && (status.st_uid != ::geteuid() || (status.st_mode & 077) != 0)) return false;
    return ::access(folder.constData(), W_OK | X_OK) == 0;
}

// Where Qt's INI writer writes its draft. Qt syncs a lock file and the file
// it wrote to the disk, though the draft is only read back and thrown away;
// on a busy disk those syncs cost tens of milliseconds before the window can
// open. So the draft goes to a memory file system, where they cost nothing:
// the user's runtime folder, else the shared-memory folder (the draft, like
// the temporary files beside it, is readable by the user alone); beside the
// settings file where neither is at hand.
QString draftFolder(const QString& path) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isMemoryFolder(runtime, true)) return QFile::decodeName(runtime);
    if (isMemoryFolder("/dev/shm", false)) return QStringLiteral("/dev/shm");
    return QFileInfo(path).absolutePath();
}

// The bytes Qt's INI writer makes of current with changes applied, checked
// to be whole. Qt writes them into a scratch copy; the copy is then read back
// under a name Qt has not seen, so that what is compared comes from the file
// and not from Qt's memory of what it wrote.
bool iniBytes(const QString& path, const QByteArray& current, const QMap<QString, QVariant>& changes,
              QByteArray& bytes, QString& reason) {
    // Beside the file they are named like the atomic writer's own temporary
    // files, so that a run killed meanwhile leaves nothing the next save does
    // not remove; a memory file system forgets them by itself.
    const QString scratch = draftFolder(path) + QLatin1Char('/') + QFileInfo(path).fileName() + QStringLiteral(".XXXXXX");
    QTemporaryFile draft(scratch);
    QTemporaryFile check(scratch);
    if (!draft.open() || !check.open()) {
        reason = draft.isOpen() ? check.errorString() : draft.errorString();
        return false;
    }
    if (draft.write(current) != current.size() || !draft.flush()) {
        reason = vesk::writeFailureText(draft);
        return false;
    }
    draft.close();
    check.close();

    QMap<QString, QVariant> expected;
    {
        QSettings writer(draft.fileName(), QSettings::IniFormat);
        for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
            writer.setValue(change.key(), change.value());
        }
        writer.sync();
        // A format error in the old file still leaves Qt's rewrite of it.
        if (writer.status() == QSettings::AccessError) {
            reason = systemReason(draft.fileName(), QStringLiteral("Qt could not write the file"));
            return false;
        }
        expected = valuesOf(writer);
    }
    if (std::rename(QFile::encodeName(draft.fileName()).constData(), QFile::encodeName(check.fileName()).constData()) !=
        0) {
        reason = QStringLiteral("the written file could not be checked");
        return false;
    }
    {
        const QSettings reader(check.fileName(), QSettings::IniFormat);
        if (valuesOf(reader) != expected) {
            reason = systemReason(check.fileName(), QStringLiteral("the file was written only in part"));
            return false;
        }
    }
    QFile written(check.fileName());
    if (!written.open(QIODevice::ReadOnly)) {
        reason = written.errorString();
        return false;
    }
    bytes = written.readAll();
    return true;
}

bool writeSettings(const QString& path, const QMap<QString, QVariant>& changes, QString& reason) {
    // What is in the file now: another settings object of this run may have
    // written since this one read it.
    const vesk::StateFileContents current = vesk::readStateFile(path);
    switch (current.status) {
    case vesk::StateFileStatus::Missing:
    case vesk::StateFileStatus::Read: break;
    case vesk::StateFileStatus::NotRegular:
    case vesk::StateFileStatus::Unreadable:
    default: reason = current.errorString; return false;
    }
    const QDateTime previous = QFileInfo(path).lastModified();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray bytes;
    if (!iniBytes(path, current.bytes, changes, bytes, reason)) return false;
    if (!vesk::writeFileAtomically(path, bytes, &reason)) return false;
    keepModificationTimeAhead(path, previous);
    return true;
}

}  // namespace

void setSettingsRoot(const QString& root) {
    settingsRoot() = root;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root);
}

QString settingsFilePath() {
    return QStringLiteral("%1/%2/%3.ini")
        .arg(settingsRoot(), QLatin1String(settingsOrganisationName), QLatin1String(settingsApplicationName));
}

SettingsFile::SettingsFile(const QString& path) : path_(path) {
    const QFileInfo info(path);
    if (!info.exists()) return;
    if (!info.isFile()) {
        problem_ = QStringLiteral("Settings file \"%1\" is not a regular file, starting with the default settings "
                                  "and leaving it unchanged")
                       .arg(path);
        return;
    }
    const QSettings reader(path, QSettings::IniFormat);
    if (reader.status() == QSettings::AccessError) {
        problem_ = QStringLiteral("Settings file \"%1\" cannot be read, starting with the default settings and "
                                  "leaving it unchanged")
                       .arg(path);
        return;
    }
    values_ = valuesOf(reader);
}

SettingsFile::~SettingsFile() { save(); }

void SettingsFile::setValue(const QString& key, const QVariant& value) {
    values_.insert(key, value);
    changes_.insert(key, value);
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

std::unique_ptr<SettingsFile> openSettings() { return std::make_unique<SettingsFile>(settingsFilePath()); }

}  // namespace kelo
