// The detector record file is a UTF-8 JSON array of records:
//
//   [
//       {
//           "detectorType": "korvex900",
//           "serialNumber": "A1",
//           "userVerificationCode": "12"
//       }
//   ]
//
// written indented by four blanks, members in key order, with a line break
// after the closing bracket. All three members are strings; the code is its
// decimal digits ("100000" for a Talvik sub-system). The module-list form
// holds "detectorType" and "modules", an array of module objects.
//
// Reading takes the bytes up to the first zero byte and accepts any valid JSON.
// A document without a top-level array holds no records.

#include "kelo/services/DetectorRecordFile.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

#include "vesk/AtomicFileWriter.h"
#include "vesk/StateFile.h"

namespace kelo {

namespace {

const QString serialNumberKey = QStringLiteral("serialNumber");
const QString detectorTypeKey = QStringLiteral("detectorType");
const QString userVerificationCodeKey = QStringLiteral("userVerificationCode");
const QString modulesKey = QStringLiteral("modules");

QJsonDocument parseRecords(const QByteArray& bytes) {
    const int end = bytes.indexOf('\0');
    const QByteArray text = end < 0 ? bytes : bytes.left(end);
    return QJsonDocument::fromJson(QString::fromUtf8(text).toUtf8());
}

// Nothing worth keeping: an empty file, or one of blanks and zero bytes only.
bool holdsNothing(QByteArray bytes) {
    bytes.replace('\0', QByteArray());
    return bytes.trimmed().isEmpty();
}

bool saveAtomically(const QString& path, const QByteArray& bytes) {
    QString errorText;
    if (vesk::writeFileAtomically(path, bytes, &errorText)) return true;
    qWarning() << "Could not write file" << path << errorText;
    return false;
}

// The records a writer starts from; empty when the file must be left as it is.
// A file that exists but cannot be read is not replaced by a file that would
// hold only the new record, and the content of a file that is not a record
// list is moved aside (see vesk::keepUnusableStateFile) before it is replaced.
std::optional<QJsonArray> recordsToRewrite(const QString& path) {
    const vesk::StateFileContents contents = vesk::readStateFile(path);
    switch (contents.status) {
    case vesk::StateFileStatus::Missing:
        return QJsonArray();
    case vesk::StateFileStatus::NotRegular:
        qWarning() << "Record file" << path << "is not a regular file, left unchanged";
        return std::nullopt;
    case vesk::StateFileStatus::Unreadable:
        qWarning() << "Record file" << path << "cannot be read, left unchanged";
        return std::nullopt;
    case vesk::StateFileStatus::Read:
        break;
    }
    const QJsonDocument document = parseRecords(contents.bytes);
    if (document.isArray()) return document.array();
    if (holdsNothing(contents.bytes)) return QJsonArray();
    const QString backup = vesk::keepUnusableStateFile(path);
    if (backup.isEmpty()) {
        qWarning() << "No free backup name for record file" << path;
        return std::nullopt;
    }
    qWarning() << "Record file" << path << "holds no record list, its content is kept in" << backup;
    return QJsonArray();
}

void saveRecords(const QString& path, const QJsonArray& records) {
    saveAtomically(path, QJsonDocument(records).toJson(QJsonDocument::Indented));
}

// Whether a module-list record describes the detector whose first module is
// given. A record with a serial number of its own is what the bootloader
// look-up reads; it is never taken for a module-list record, whatever else it
// holds, so that writing a module list cannot drop it.
bool describesDetector(const QJsonValue& record, const ModuleIdentityRecord& firstModule) {
    if (record.toObject().value(serialNumberKey).isString()) return false;
    const QJsonArray modules = record.toObject().value(modulesKey).toArray();
    if (modules.isEmpty()) return false;
    const QJsonObject entry = modules.first().toObject();
    if (firstModule.serialNumber &&
        entry.value(serialNumberKey) == QJsonValue(*firstModule.serialNumber)) {
        return true;
    }
    return firstModule.userVerificationCode &&
           entry.value(userVerificationCodeKey) ==
               QJsonValue(QString::number(*firstModule.userVerificationCode));
}

}  // namespace

QString readDetectorRecord(const QString& path, const QString& serialNumber) {
    const vesk::StateFileContents contents = vesk::readStateFile(path);
    switch (contents.status) {
    case vesk::StateFileStatus::Missing:
        qDebug() << "File" << path << "does not exist";
        return {};
    case vesk::StateFileStatus::NotRegular:
        qWarning() << "Record file" << path << "is not a regular file, not read";
        return {};
    case vesk::StateFileStatus::Unreadable:
        qDebug().noquote() << QStringLiteral("No read access to file ") + path;
        return {};
    case vesk::StateFileStatus::Read:
        break;
    }

    const QJsonDocument document = parseRecords(contents.bytes);
    if (!document.isArray()) qDebug() << "Invalid record file format";
    const QJsonArray records = document.array();
    for (const QJsonValue& element : records) {
        if (!element.isObject()) qDebug() << "Invalid record file format";
        const QJsonObject record = element.toObject();
        if (record.value(serialNumberKey).toString() == serialNumber) {
            return record.value(detectorTypeKey).toString();
        }
    }
    return {};
}

void writeDetectorRecord(const QString& path, const QString& serialNumber,
                         const QString& userVerificationCode, const QString& detectorTypeName) {
    std::optional<QJsonArray> records = recordsToRewrite(path);
    if (!records) return;

    // Only a string member equals the serial number; a number never does.
    const QJsonValue wanted(serialNumber);
    for (int index = 0; index < records->size(); ++index) {
        const QJsonValue element = records->at(index);
        if (!element.isObject()) continue;
        QJsonObject record = element.toObject();
        if (record.value(serialNumberKey) != wanted) continue;
        record.insert(detectorTypeKey, detectorTypeName);
        record.insert(userVerificationCodeKey, userVerificationCode);
        records->replace(index, record);
        saveRecords(path, *records);
        return;
    }
    records->append(QJsonObject{{serialNumberKey, serialNumber},
                                {detectorTypeKey, detectorTypeName},
                                {userVerificationCodeKey, userVerificationCode}});
    saveRecords(path, *records);
}

void writeDetectorModulesRecord(const QString& path, const QString& detectorTypeName,
                                const QVector<ModuleIdentityRecord>& modules) {
    if (modules.isEmpty()) return;
    std::optional<QJsonArray> records = recordsToRewrite(path);
    if (!records) return;

    QJsonArray moduleObjects;
    for (const ModuleIdentityRecord& module : modules) {
        moduleObjects.append(componentIdentityToJson(module));
    }
    const QJsonObject newRecord{{detectorTypeKey, detectorTypeName}, {modulesKey, moduleObjects}};

    for (int index = 0; index < records->size(); ++index) {
        if (!describesDetector(records->at(index), modules.first())) continue;
        records->replace(index, newRecord);
        saveRecords(path, *records);
        return;
    }
    records->append(newRecord);
    saveRecords(path, *records);
}

}  // namespace kelo
