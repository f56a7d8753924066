#include "kelo/catalogue/FilesystemFirmwareCatalog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <cstring>
#include <exception>
#include <optional>

#include "kelo/catalogue/ICatalogManager.h"
#include "kelo/catalogue/PackageCopyName.h"
#include "kelo/core/GlobalRegistry.h"
#include "vesk/AtomicFileWriter.h"
#include "vesk/StateFile.h"

namespace kelo {

namespace {

const QString manifestName = QStringLiteral("firmware_file_catalog.json");
constexpr qint64 chunkSize = 64 * 1024;

struct FileDigest {
    QByteArray md5;
    qint64 size = 0;
};

// Streams an open file into MD5 from its start, passing every chunk to sink;
// empty when the file cannot be read to its end.
template <typename Sink>
std::optional<FileDigest> hashFile(QFile& file, Sink&& sink) {
    if (!file.seek(0)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray chunk(static_cast<int>(chunkSize), Qt::Uninitialized);
    FileDigest digest;
    for (;;) {
        const qint64 count = file.read(chunk.data(), chunkSize);
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        hash.addData(chunk.constData(), static_cast<int>(count));
        if (!sink(chunk.constData(), count)) return std::nullopt;
        digest.size += count;
    }
    if (!file.atEnd()) return std::nullopt;
    digest.md5 = hash.result();
    return digest;
}

std::optional<FileDigest> hashFile(QFile& file) {
    return hashFile(file, [](const char*, qint64) { return true; });
}

// Whether a regular file (not a link) of that name is in the folder.
bool isCopyInFolder(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

// Whether the copy at path holds byte for byte what the open package holds.
// Comparing with the package whose digest names the copy verifies the copy's
// size and MD5 at a fraction of the cost of hashing it.
bool holdsTheSameBytes(QFile& package, const QString& path) {
    if (!isCopyInFolder(path)) return false;
    QFile copy(path);
    if (copy.size() != package.size() || !copy.open(QIODevice::ReadOnly) || !package.seek(0)) return false;
    QByteArray ours(static_cast<int>(chunkSize), Qt::Uninitialized);
    QByteArray theirs(static_cast<int>(chunkSize), Qt::Uninitialized);
    for (;;) {
        const qint64 count = package.read(ours.data(), chunkSize);
        if (count < 0) return false;
        if (count == 0) return package.atEnd() && copy.read(theirs.data(), 1) == 0;
        if (copy.read(theirs.data(), count) != count) return false;
        if (std::memcmp(ours.constData(), theirs.constData(), std::size_t(count)) != 0) return false;
    }
}

// Writes the package to path in one step, from bytes that are hashed again on
// the way: the copy is kept only when they are the bytes whose digest names
// it, so a package that changes while it is added never leaves a copy whose
// name does not match its contents. Empty when the copy is in place, else
// why it is not.
QString copyPackage(QFile& package, const QString& path, const FileDigest& expected) {
    // a link would be followed and its target overwritten
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
        return QStringLiteral("Cannot remove the link in its place");
    }
    vesk::AtomicFileWriter writer(path);
    if (!writer.open()) return writer.errorString();
    const std::optional<FileDigest> written =
        hashFile(package, [&](const char* data, qint64 length) { return writer.write(data, length); });
    if (writer.failure() != vesk::AtomicFileWriter::Failure::None) return writer.errorString();
    if (!written) {
        writer.cancel();
        return package.errorString();
    }
    if (written->md5 != expected.md5 || written->size != expected.size) {
        writer.cancel();
        return QStringLiteral("The package changed while it was copied");
    }
    if (!writer.commit()) return writer.errorString();
    return {};
}

}  // namespace

struct FilesystemFirmwareCatalog::Private {
    QDir catalogDir;
    QString manifestPath;
    QJsonObject manifest;
    // The manifest file on disk could not be used; it is moved aside before
    // the first save replaces it.
    bool unusableManifestOnDisk = false;
    // What the manifest file holds, as far as this run knows: what was read
    // or last written. A save that would write the same is left out.
    std::optional<QJsonObject> manifestOnDisk;
    // Copies verified (or written) in this run, by name: a copy is compared
    // with its package once per run, not at every add.
    QSet<QString> verifiedCopies;
    // The copy name of every package path added in this run, with the size
    // and modification time the package had then. A later add of the same
    // unchanged path (one package gives several image sets, each added on
    // its own) takes that name instead of hashing the package again.
    struct KnownPackage {
        QString copyName;
        qint64 size;
        QDateTime modified;
    };
    QHash<QString, KnownPackage> knownPackages;
    // The copies the manifest read at start names, by name, with their sizes
    // then; gathered on first use.
    std::optional<QHash<QString, qint64>> manifestCopySizes;

    QString copyPathOf(const QString& name) const { return catalogDir.absoluteFilePath(name); }
    bool ensureCopy(QFile& package, const QString& source, QString& name);
    std::optional<QString> copyHoldingTheSameBytes(QFile& package);

    void loadManifest();
    void dropEntriesWithoutCopy();
    bool hasCopy(const QJsonValue& element) const;
    bool keepUnusableManifest();
};

void FilesystemFirmwareCatalog::Private::loadManifest() {
    const vesk::StateFileContents contents = vesk::readStateFile(manifestPath);
    switch (contents.status) {
    case vesk::StateFileStatus::Missing:
        return;
    case vesk::StateFileStatus::NotRegular:
        qWarning() << "Firmware catalog manifest" << manifestPath
                   << "is not a regular file, the catalog starts empty";
        unusableManifestOnDisk = true;
        return;
    case vesk::StateFileStatus::Unreadable:
    case vesk::StateFileStatus::Read:
        break;
    }
    const QJsonDocument document = QJsonDocument::fromJson(contents.bytes);
    if (contents.status == vesk::StateFileStatus::Read && document.isObject()) {
        manifest = document.object();
        manifestOnDisk = manifest;
        return;
    }
    qWarning() << "Firmware catalog manifest" << manifestPath << "cannot be read, the catalog starts empty";
    unusableManifestOnDisk = true;
}

bool FilesystemFirmwareCatalog::Private::hasCopy(const QJsonValue& element) const {
    const QString name = element.toObject().value(QLatin1String(packageCopyMember)).toString();
    return isPackageCopyName(name) && isCopyInFolder(catalogDir.absoluteFilePath(name));
}

// Every member becomes an array holding only the entries whose package copy
// is in the folder. The kept entries are gathered in one pass: removing the
// others one at a time would move the rest of the array each time, which
// takes minutes for a manifest of many entries.
void FilesystemFirmwareCatalog::Private::dropEntriesWithoutCopy() {
    const QStringList keys = manifest.keys();
    for (const QString& key : keys) {
        const QJsonArray entries = manifest.value(key).toArray();
        QJsonArray kept;
        for (const QJsonValue& element : entries) {
            if (hasCopy(element)) {
                kept.append(element);
                continue;
            }
            qDebug() << "No file for" << element;
        }
        manifest.insert(key, kept);
    }
}

bool FilesystemFirmwareCatalog::Private::keepUnusableManifest() {
    const QFileInfo manifestFile(manifestPath);
    if (!manifestFile.exists() && !manifestFile.isSymLink()) return true;
    const QString name = vesk::keepUnusableStateFile(manifestPath);
    if (name.isEmpty()) {
        qWarning() << "Could not keep the unreadable firmware catalog manifest" << manifestPath;
        return false;
    }
    qWarning() << "Unreadable firmware catalog manifest kept as" << name;
    return true;
}

// Finds the package's copy name and makes sure an intact copy of that name is
// in the folder. A copy of that name that differs (cut short by a crash,
// damaged, or not a plain file) is replaced; an intact one is kept as it is.
bool FilesystemFirmwareCatalog::Private::ensureCopy(QFile& package, const QString& source, QString& name) {
    const QFileInfo sourceInfo(source);
    const auto known = knownPackages.constFind(source);
    if (known != knownPackages.constEnd() && known->size == sourceInfo.size() &&
        known->modified == sourceInfo.lastModified() && isCopyInFolder(copyPathOf(known->copyName))) {
        name = known->copyName;
        return true;
    }

    // A package an earlier run added is found among the copies byte for
    // byte, without its MD5: a copy holding the same bytes carries their
    // digest as its name, and comparing costs a fraction of hashing.
    if (const std::optional<QString> copy = copyHoldingTheSameBytes(package)) {
        name = *copy;
        verifiedCopies.insert(name);
        knownPackages.insert(source, {name, package.size(), sourceInfo.lastModified()});
        return true;
    }

    const std::optional<FileDigest> digest = hashFile(package);
    if (!digest) {
        qWarning() << "Failed to hash" << source;
        return false;
    }
    name = packageCopyName(digest->md5);
    const QString copyPath = copyPathOf(name);
    const bool verified =
        verifiedCopies.contains(name) ? isCopyInFolder(copyPath) : holdsTheSameBytes(package, copyPath);
    if (!verified) {
        if (QFileInfo::exists(copyPath)) qWarning() << "Replacing damaged catalog copy" << copyPath;
        const QString copyFailure = copyPackage(package, copyPath, *digest);
        if (!copyFailure.isEmpty()) {
            qWarning() << "Failed to copy" << source << "to" << copyPath << "-" << copyFailure;
            return false;
        }
    }
    verifiedCopies.insert(name);
    knownPackages.insert(source, {name, digest->size, sourceInfo.lastModified()});
    return true;
}

// The copy named in the manifest that holds what the package holds, if any.
// Only copies of the package's size are compared.
std::optional<QString> FilesystemFirmwareCatalog::Private::copyHoldingTheSameBytes(QFile& package) {
    if (!manifestCopySizes) {
        manifestCopySizes.emplace();
        for (const QJsonValue& member : qAsConst(manifest)) {
            for (const QJsonValue& element : member.toArray()) {
                const QString copy = element.toObject().value(QLatin1String(packageCopyMember)).toString();
                if (!isPackageCopyName(copy) || manifestCopySizes->contains(copy)) continue;
                const QFileInfo info(copyPathOf(copy));
                if (info.isFile() && !info.isSymLink()) manifestCopySizes->insert(copy, info.size());
            }
        }
    }
    const qint64 size = package.size();
    for (auto copy = manifestCopySizes->constBegin(); copy != manifestCopySizes->constEnd(); ++copy) {
        if (copy.value() != size) continue;
        if (holdsTheSameBytes(package, copyPathOf(copy.key()))) return copy.key();
    }
    return std::nullopt;
}

FilesystemFirmwareCatalog::FilesystemFirmwareCatalog(const QDir& catalogDir) : d(std::make_unique<Private>()) {
    d->catalogDir = catalogDir;
    d->manifestPath = catalogDir.absoluteFilePath(manifestName);
    if (!catalogDir.mkpath(QStringLiteral("."))) {
        qWarning() << "Failed to create firmware catalog at" << catalogDir.absolutePath();
        return;
    }
    d->loadManifest();
    d->dropEntriesWithoutCopy();
}

FilesystemFirmwareCatalog::~FilesystemFirmwareCatalog() {
    saveManifest();
}

bool FilesystemFirmwareCatalog::addOrUpdateFirmware(const IFirmwareCatalogFile& file) {
    const QString source = file.filePath();
    qDebug() << "addOrUpdateFirmware";
    qDebug() << source;
    if (!QFileInfo::exists(source)) {
        qDebug() << "Cannot add non-existent file" << source << "to catalog";
        return false;
    }
    // Opening a FIFO would block the GUI thread until something writes to it.
    if (!QFileInfo(source).isFile()) {
        qWarning() << "Cannot add" << source << "to catalog, it is not a regular file";
        return false;
    }
    QFile package(source);
    if (!package.open(QIODevice::ReadOnly)) {
        qDebug() << "Failed to open" << source << "-" << package.errorString();
        return false;
    }
    QString name;
    if (!d->ensureCopy(package, source, name)) return false;

    const QVector<QSharedPointer<ICatalogManager>> managers = GlobalRegistry<ICatalogManager>::instance();
    for (const QSharedPointer<ICatalogManager>& manager : managers) {
        try {
            manager->updateCatalog(d->manifest, file, name);
        } catch (const std::exception& error) {
            qInfo().noquote() << QStringLiteral("Failed to update firmware entry: ") + QString::fromUtf8(error.what());
            return false;
        }
    }
    return saveManifest();
}

std::vector<std::unique_ptr<const IFirmwareCatalogFile>> FilesystemFirmwareCatalog::findFirmware(
    const ISystemIdentity& identity) const {
    const QVector<QSharedPointer<ICatalogManager>> managers = GlobalRegistry<ICatalogManager>::instance();
    for (const QSharedPointer<ICatalogManager>& manager : managers) {
        auto found = manager->findFirmware(identity, d->catalogDir, d->manifest);
        if (!found.empty()) return found;
    }
    return {};
}

bool FilesystemFirmwareCatalog::saveManifest() const {
    if (d->unusableManifestOnDisk) {
        if (!d->keepUnusableManifest()) return false;
        d->unusableManifestOnDisk = false;
    }
    // Every start adds the same packages again, which changes nothing; the
    // file then holds what would be written.
    if (d->manifestOnDisk && *d->manifestOnDisk == d->manifest) return true;
    const QByteArray bytes = QJsonDocument(d->manifest).toJson(QJsonDocument::Indented);
    vesk::AtomicFileWriter writer(d->manifestPath);
    if (!writer.open()) {
        qDebug() << "Failed to open manifest for saving:" << writer.errorString();
        return false;
    }
    if (!writer.write(bytes) || !writer.commit()) {
        qWarning() << "Failed to write manifest";
        return false;
    }
    d->manifestOnDisk = d->manifest;
    return true;
}

}  // namespace kelo
