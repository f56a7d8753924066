#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>

#include "kelo/app/SettingKeys.h"

namespace kelo {

// The organisation the program and its settings file are filed under, and
// the settings file's application name: "quorvel-update-utility" with a
// double quote before and after it (the quotes are part of the name, and so
// of the file's name).
extern const char* const organisationName;
extern const char* const settingsApplicationName;

// The folder that holds the organisation folder with the settings file; Qt's
// user-scope INI path is pointed there too. Until it is set, Qt's own
// default (the user's configuration folder).
void setSettingsRoot(const QString& root);
// root/organisation/application name + ".ini", as Qt would name it.
QString settingsFilePath();

// One settings file in Qt's INI format, read when it is opened and written
// only by save(). A run holds one object for it, which start-up makes and
// hands to whoever reads or stores a setting.
//
// Every read opens the file once, without blocking (vesk::OpenStateFile),
// and reads from that descriptor: QSettings reads the values through the
// /proc/self/fd name of a copy of it under which QSettings has nothing of
// this file cached, so a second object of a path reads the file as it is
// now, whatever an earlier one read or saved. Only where descriptor names do
// not lead to the file (no /proc mounted) is the file read at the start by
// its path, the one name left; QSettings may then answer from what it read
// of that path earlier in the run, and a FIFO put in the file's place between
// the open and that read would block it.
//
// save() puts either the complete new file in place or leaves the old one as
// it was (never a file cut short by a full disk, as Qt's own writer can leave
// it), and writes nothing outside the file's own folder. Under a lock beside
// the file, which another program saving the same file takes too, it reads
// the file as it is now, from one open of it, writes the values set since
// the last save and keeps every other line byte for byte (iniTextWithChanges)
// into a temporary file beside it, and replaces the file with it only when
// QSettings reads the temporary file back as it should (firstKeyNotReadBack).
// Both reads of a save go through /proc/self/fd, the one name a file without
// a name has; where that does not lead to the file, no save can check what
// it wrote, and each fails. A file it creates is readable by its owner
// alone; an existing file keeps its mode.
//
// A missing file (or folder) gives every default, and the first save makes
// it. A path that is not a regular file (a FIFO, a folder, a device) is not
// read, and one that cannot be read (no permission, a link whose target
// cannot be reached, one larger than vesk::maximumStateFileSize) is not
// replaced: the values then start empty, so every default applies, problem()
// says why, and the file is left alone for the whole run.
class SettingsFile {
public:
    explicit SettingsFile(const QString& path);
    // Saves what was set and not saved yet.
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    const QString& path() const { return path_; }
    // Any key of the file, as QSettings names it ("keys/block_key/first/...").
    bool contains(const QString& key) const { return values_.contains(key); }
    QVariant value(const QString& key) const { return values_.value(key); }

    bool contains(Setting setting) const { return contains(settingName(setting)); }
    // The stored value, else the key's default (invalid where it has none).
    QVariant value(Setting setting) const {
        return values_.value(settingName(setting), settingKey(setting).defaultValue);
    }
    // Takes the value at once; it reaches the file with the next save(). A
    // value of another type than the key's throws std::invalid_argument,
    // before anything reaches the file.
    void setValue(Setting setting, const QVariant& value);

    // Writes the values set since the last save into the file as it is now
    // on disk, so that what another program saved meanwhile stays. False
    // when nothing could be written (the lock stayed taken for five seconds,
    // the disk is full, ...); the first failure of the run is logged with its
    // reason, and the values stay to be saved again.
    bool save();

    // Why the file was not used (not a regular file, unreadable, with the
    // system's reason); empty when it was read or does not exist yet.
    const QString& problem() const { return problem_; }

private:
    const QString path_;
    QString problem_;
    QMap<QString, QVariant> values_;
    QMap<QString, QVariant> changes_;
};

// What a save checks before it replaces the file: after, what QSettings reads
// of the written file, must hold each key of changes as QSettings reads back
// what was written (a bool or an int as its text, a text or a byte array as
// itself) and every other key as in before, what it read of the file as it
// was. A value that reads back unequal to itself (a float that is not a
// number) counts as kept when its serialised bytes are. Returns the first
// key, in the order of keys, that does not read back so; empty when all do.
QString firstKeyNotReadBack(const QMap<QString, QVariant>& before, const QMap<QString, QVariant>& changes,
                            const QMap<QString, QVariant>& after);

// The program's settings file at settingsFilePath(): the run's one settings
// object.
std::unique_ptr<SettingsFile> openSettings();

}  // namespace kelo
