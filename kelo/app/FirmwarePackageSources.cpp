#include "kelo/app/FirmwarePackageSources.h"

#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <exception>
#include <memory>
#include <vector>

#include "kelo/catalogue/FirmwareCatalog.h"
#include "kelo/catalogue/FirmwareFileParser.h"
#include "kelo/core/GlobalRegistry.h"

namespace kelo {

namespace {

const quint16 firstEmbeddedPackageIdentifier = 666;

// One parser's image sets; a parser that throws despite its contract loses
// only its own contribution for this file, and failure says why.
std::vector<std::unique_ptr<IFirmwareCatalogFile>> parseWith(const FirmwareFileParser& parser,
                                                             const QString& path, QString& failure) {
    try {
        return parser.parse(path);
    } catch (const std::exception& error) {
        qWarning().noquote() << "Parser failed on" << path << "-" << error.what();
        failure = QString::fromLocal8Bit(error.what());
    } catch (...) {
        qWarning().noquote() << "Parser failed on" << path;
        failure = QStringLiteral("unknown error");
    }
    return {};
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
    for (const auto& parser : parsers) {
        const auto files = parseWith(*parser, path, addition.failure);
        for (const auto& file : files) {
            if (file == nullptr) continue;
            ++addition.found;
            if (catalog.addOrUpdateFirmware(*file)) ++addition.added;
        }
    }
    if (addition.found == 0) {
        qInfo().noquote() << "No firmware found in" << path;
    } else {
        qInfo().noquote() << "Added" << addition.added << "of" << addition.found << "firmware image sets from"
                          << path;
    }
    return addition.added;
}

void searchDirectoryForFirmware(const QString& folder, FirmwareCatalog& catalog) {
    qDebug() << "Looking for 'bundled' firmware in" << folder;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        // Only regular files: a FIFO or device would block or never end.
        if (!entries.fileInfo().isFile()) continue;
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
