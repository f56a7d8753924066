// Loads arbitrary bytes as the manifest of a file-system catalogue whose
// folder (a temporary folder) holds one package copy, looks firmware up for
// a few detectors and lets the catalogue save on destruction. Every look-up
// may name only the copy in the folder, the saved manifest must be a JSON
// object, and nothing but the manifest, its backups and the copy may appear
// in the folder.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSharedPointer>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdint>

#include "kelo/catalogue/FilesystemFirmwareCatalog.h"
#include "kelo/catalogue/HcuAndTalvikCatalogManager.h"
#include "kelo/core/GlobalRegistry.h"
#include "kelo/services/Ostrel2SystemIdentity.h"

namespace {

const QString manifestName = QStringLiteral("firmware_file_catalog.json");
// The MD5 of "package", the name its copy has in the folder.
const QString copyName = QStringLiteral("efe90a8e604a7c840e88d03a67f6b7d8");

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

kelo::Ostrel2SystemIdentity detector(std::uint8_t controlPodRevision, std::uint8_t talvikRevision,
                                     kelo::DetectorType type) {
    kelo::HcuComponentIdentity hcu;
    hcu.hardwareRevision = controlPodRevision;
    hcu.serialNumber = QStringLiteral("A1");
    hcu.detectorType = type;
    kelo::TalvikComponentIdentity talvik;
    talvik.hardwareRevision = talvikRevision;
    return kelo::Ostrel2SystemIdentity(talvik, hcu, type);
}

bool isAllowedName(const QString& name) {
    return name == manifestName || name == copyName ||
           (name.startsWith(manifestName + QLatin1Char('.')) && name.endsWith(QStringLiteral(".bak")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir folder;
    static const bool registered = [] {
        kelo::registerComponent<kelo::ICatalogManager>(
            QSharedPointer<kelo::ICatalogManager>(new kelo::HcuAndTalvikCatalogManager));
        return true;
    }();
    (void)registered;
    qInstallMessageHandler(dropMessages);
    if (!folder.isValid()) __builtin_trap();
    QDir catalogDir(folder.path());

    // a fresh folder: the copy and the manifest under test, nothing else
    for (const QString& name : catalogDir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot)) {
        if (name != copyName) QFile::remove(catalogDir.filePath(name));
    }
    {
        QFile copy(catalogDir.filePath(copyName));
        if (!copy.exists() && (!copy.open(QIODevice::WriteOnly) || copy.write("package") != 7)) __builtin_trap();
        QFile manifest(catalogDir.filePath(manifestName));
        if (!manifest.open(QIODevice::WriteOnly)) __builtin_trap();
        if (manifest.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) __builtin_trap();
    }

    {
        kelo::FilesystemFirmwareCatalog catalog(catalogDir);
        for (const kelo::DetectorType type : {kelo::DetectorType::OSTREL2_MODEL_1, kelo::DetectorType::OSTREL2_MODEL_2}) {
            for (const std::uint8_t revision : {0, 1, 3}) {
                for (const auto& file : catalog.findFirmware(detector(revision, revision, type))) {
                    if (file->filePath() != catalogDir.absoluteFilePath(copyName)) __builtin_trap();
                }
            }
        }
    }

    QFile saved(catalogDir.filePath(manifestName));
    if (!saved.open(QIODevice::ReadOnly)) __builtin_trap();
    if (!QJsonDocument::fromJson(saved.readAll()).isObject()) __builtin_trap();
    for (const QString& name : catalogDir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot)) {
        if (!isAllowedName(name)) __builtin_trap();
    }
    return 0;
}
