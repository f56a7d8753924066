#include "kelo/app/FirmwarePackageSources.h"

#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "kelo/catalogue/FirmwareCatalog.h"
#include "kelo/catalogue/FirmwareFileParser.h"
#include "kelo/core/GlobalRegistry.h"
#include "vesk/SystemErrorText.h"

namespace kelo {

namespace {

const quint16 firstEmbeddedPackageIdentifier = 666;

// One parser's image sets; a parser that throws despite its contract loses
// only its own contribution for this file, and what it said is kept in failure.
std::vector<std::unique_ptr<IFirmwareCatalogFile>> parseWith(const FirmwareFileParser& parser,
                                                             PackageForParsing& package, QString& failure) {
    const QString& path = package.path();
    try {
        return parser.parsePackage(package);
    } catch (const std::exception& error) {
        qWarning().noquote() << "Parser failed on" << path << "-" << error.what();
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        qWarning().noquote() << "Parser failed on" << path;
        failure = QStringLiteral("the parser failed");
    }
    return {};
}

void reportNoFirmware(const QString& path, const QString& reason) {
    qInfo().noquote() << "No firmware found in" << path << "-" << reason;
}

// Why an entry cannot be read as a file: the system's reason, or that it is
// no regular file; none when it can be read.
std::optional<QString> unreadableReason(const QString& path) {
    // the resource system has no system reasons to give
    if (!path.startsWith(QLatin1Char(':'))) {
        struct stat status {};
        if (::stat(QFile::encodeName(path).constData(), &status) != 0) return vesk::systemErrorText(errno);
    }
    if (!QFileInfo(path).isFile()) return QStringLiteral("not a regular file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    return std::nullopt;
}

// Why a file gave no firmware: the system's reason when it cannot be read,
// the package reader's when it is no usable package (from the load the
// parsers shared, or a first one when none of them opened the file), else
// that the package holds nothing for the detectors the parsers know.
QString noFirmwareReason(PackageForParsing& package) {
    if (const auto unreadable = unreadableReason(package.path())) return *unreadable;
    if (const auto loadFailure = package.loadFailure()) return *loadFailure;
    return QStringLiteral("the package holds no firmware for the supported detectors");
}

// Qt's directory walk passes over names it cannot decode and folders it
// cannot open without a word; the folder's own listing finds them.
void reportUnlistedEntries(const QString& folder) {
    if (folder.startsWith(QLatin1Char(':'))) return;
    DIR* const directory = ::opendir(QFile::encodeName(folder).constData());
    if (directory == nullptr) {
        // a folder that does not exist holds nothing to report
        if (errno != ENOENT) reportNoFirmware(folder, vesk::systemErrorText(errno));
        return;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (QFile::encodeName(QFile::decodeName(name)) == name) continue;
        reportNoFirmware(folder + QLatin1Char('/') + QFile::decodeName(name),
                         QStringLiteral("the file name is not valid UTF-8"));
    }
    ::closedir(directory);
}

}  // namespace

int addFirmwareFile(const QString& path, FirmwareCatalog& catalog) {
    FirmwareFileAddition addition;
    return addFirmwareFile(path, catalog, addition);
}

int addFirmwareFile(const QString& path, FirmwareCatalog& catalog, FirmwareFileAddition& addition) {
    addition = FirmwareFileAddition();
    // A copy, so a registration made meanwhile cannot invalidate the walk.
    const auto parsers = GlobalRegistry<FirmwareFileParser>::instance();
    // read and validated once for every parser
    PackageForParsing package(path);
    for (const auto& parser : parsers) {
        const auto files = parseWith(*parser, package, addition.failure);
        for (const auto& file : files) {
            if (file == nullptr) continue;
            ++addition.found;
            if (catalog.addOrUpdateFirmware(*file)) ++addition.added;
        }
    }
    if (addition.found == 0) {
        reportNoFirmware(path, addition.failure.isEmpty() ? noFirmwareReason(package) : addition.failure);
    } else {
        qInfo().noquote() << "Added" << addition.added << "of" << addition.found << "firmware image sets from"
                          << path;
    }
    return addition.added;
}

void searchDirectoryForFirmware(const QString& folder, FirmwareCatalog& catalog) {
    qDebug() << "Looking for 'bundled' firmware in" << folder;
    reportUnlistedEntries(folder);
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QFileInfo& info = entries.fileInfo();
        if (info.isDir()) {
            // A link to a folder is not followed: it may lead anywhere, back
            // up into this folder too, or to a folder of another user.
            if (info.isSymLink()) {
                reportNoFirmware(path, QStringLiteral("a link to a folder is not followed"));
                continue;
            }
            reportUnlistedEntries(path);
            continue;
        }
        // Only regular files are parsed: a FIFO or device would block or never end.
        if (!info.isFile()) {
            reportNoFirmware(path, unreadableReason(path).value_or(QStringLiteral("not a regular file")));
            continue;
        }
        qDebug() << "Attempting to parse" << path << "for firmware";
        addFirmwareFile(path, catalog);
    }
}

EmbeddedPackageSource::Lookup ResourceEmbeddedPackageSource::load(quint16 identifier, QByteArray& bytes) const {
    QFile resource(QStringLiteral(":/rcdata/%1").arg(identifier));
    if (!resource.exists()) return Lookup::NOT_FOUND;
    if (!resource.open(QIODevice::ReadOnly)) return Lookup::LOAD_FAILED;
    bytes = resource.readAll();
    return Lookup::FOUND;
}

void addEmbeddedFirmware(FirmwareCatalog& catalog, const EmbeddedPackageSource& source) {
    for (quint32 identifier = firstEmbeddedPackageIdentifier; identifier <= 0xFFFF; ++identifier) {
        QByteArray bytes;
        switch (source.load(static_cast<quint16>(identifier), bytes)) {
        case EmbeddedPackageSource::Lookup::FOUND: break;
        case EmbeddedPackageSource::Lookup::NOT_FOUND: return;
        case EmbeddedPackageSource::Lookup::LOAD_FAILED:
        default: qDebug() << "Failed to load resource"; return;
        }

        QTemporaryFile file;
        if (!file.open()) {
            qDebug() << "Failed to open temp file for writing resource firmware to";
            return;
        }
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            qDebug() << "Failed to write firmware resource to disk";
            return;
        }
        file.close();
        qDebug() << "Successfully read and wrote firmware resource to temp file. Attempting parse.";
        addFirmwareFile(file.fileName(), catalog);
    }
}

}  // namespace kelo
