// Reads and rewrites arbitrary bytes as the detector record file in a
// temporary folder. Every call must return normally; after a record is
// written for a serial number, reading that serial number gives the record
// just written; and nothing but the record file and its backups may appear
// in the folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdint>

#include "kelo/services/DetectorRecordFile.h"

namespace {

const QString recordName = QStringLiteral("korvex2_index.json");

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

bool isAllowedName(const QString& name) {
    return name == recordName ||
           (name.startsWith(recordName + QLatin1Char('.')) && name.endsWith(QStringLiteral(".bak")));
}

QStringList entries(const QDir& folder) {
    return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir folder;
    qInstallMessageHandler(dropMessages);
    if (!folder.isValid()) __builtin_trap();
    const QDir recordDir(folder.path());
    for (const QString& name : entries(recordDir)) QFile::remove(recordDir.filePath(name));
    const QString path = recordDir.filePath(recordName);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) __builtin_trap();
        if (file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) __builtin_trap();
    }

    (void)kelo::readDetectorRecord(path, QStringLiteral("A1"));
    kelo::writeDetectorRecord(path, QStringLiteral("A1"), QStringLiteral("12"), QStringLiteral("korvex900"));
    if (kelo::readDetectorRecord(path, QStringLiteral("A1")) != QStringLiteral("korvex900")) __builtin_trap();

    kelo::ModuleIdentityRecord module;
    module.moduleName = QStringLiteral("pod");
    module.serialNumber = QStringLiteral("B2");
    kelo::writeDetectorModulesRecord(path, QStringLiteral("korvex700"), {module});
    // the module-list record leaves the record of A1 as it was
    if (kelo::readDetectorRecord(path, QStringLiteral("A1")) != QStringLiteral("korvex900")) __builtin_trap();

    for (const QString& name : entries(recordDir)) {
        if (!isAllowedName(name)) __builtin_trap();
    }
    return 0;
}
