#include "kelo/catalogue/HcuAndTalvikCatalogManager.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>
#include <QVector>

#include <stdexcept>

#include "kelo/catalogue/HcuAndTalvikFirmwareCatalogFile.h"
#include "kelo/catalogue/PackageCopyName.h"
#include "kelo/core/DetectorType.h"
#include "kelo/services/HcuAndTalvikSystemIdentity.h"

namespace kelo {

namespace {

const QString controlPodVersionMember = QStringLiteral("controlPodVersion");
const QString talvikVersionMember = QStringLiteral("talvikSoftwareVersion");
const QString checksumMember = QString::fromLatin1(packageCopyMember);
const QString controlPodHardwareMember = QStringLiteral("compatibleControlPodHardwareVersion");
const QString talvikHardwareMember = QStringLiteral("talvikHardwareVersion");
const QString hcuBlockMember = QStringLiteral("hcuBlockIndex");
const QString cpuAppBlockMember = QStringLiteral("cpuAppBlockIndex");
const QString cpuNetBlockMember = QStringLiteral("cpuNetBlockIndex");

constexpr const char* wrongSystemText = "This manager cannot find files for this type of system";

const HcuAndTalvikFirmwareCatalogFile* asCombinedFile(const IFirmwareCatalogFile& file) {
    return dynamic_cast<const HcuAndTalvikFirmwareCatalogFile*>(&file);
}

const HcuAndTalvikSystemIdentity* asCombinedIdentity(const ISystemIdentity& identity) {
    return dynamic_cast<const HcuAndTalvikSystemIdentity*>(&identity);
}

// Hardware versions are compared by their low eight bits, as the detector reports them.
std::uint8_t lowByte(int number) { return static_cast<std::uint8_t>(number & 0xFF); }

void logEntryChange(const char* verb, const QString& key, const HcuAndTalvikFirmwareCatalogFile& file) {
    qDebug().noquote() << QStringLiteral("%1 catalogue entry for %2 - Hw: %4, Sw: %6")
                              .arg(QLatin1String(verb), key)
                              .arg(file.controlPodHardwareVersion())
                              .arg(toString(file.controlPodVersion()));
}

bool isEntryFor(const QJsonObject& entry, const HcuAndTalvikFirmwareCatalogFile& file) {
    return parseCatalogVersion(entry.value(controlPodVersionMember).toString()) == file.controlPodVersion() &&
           entry.value(controlPodHardwareMember).toInt() == lowByte(file.controlPodHardwareVersion()) &&
           entry.value(talvikHardwareMember).toInt() == lowByte(file.talvikHardwareVersion());
}

}  // namespace

Version parseCatalogVersion(const QString& text) {
    if (text.isEmpty()) return {};
    static const QRegularExpression hyphen(QStringLiteral("\\-"));
    static const QRegularExpression fullStop(QStringLiteral("\\."));
    static const QRegularExpression form(QStringLiteral("^(\\d+).(\\d+).(\\d+)$"));

    const QStringList hyphenParts = text.split(hyphen);
    if (hyphenParts.size() > 2) return {};
    const QString numbers = hyphenParts.first();
    if (!form.match(numbers).hasMatch()) return {};
    const QStringList parts = numbers.split(fullStop);
    if (parts.size() != 3) return {};

    const int major = parts[0].toInt();
    const int minor = parts[1].toInt();
    const int patch = parts[2].toInt();
    if (major > 255 || minor > 255 || patch > 255) {
        qDebug() << "Version out of range";
        return {};
    }
    return Version(static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor),
                   static_cast<std::uint8_t>(patch));
}

void HcuAndTalvikCatalogManager::updateCatalog(QJsonObject& manifest, const IFirmwareCatalogFile& file,
                                               const QString& md5) {
    const HcuAndTalvikFirmwareCatalogFile* combined = asCombinedFile(file);
    if (combined == nullptr) {
        qDebug() << "could not cast to HcuAndTalvikFimwareCatalogFile";
        return;
    }
    if (!isValid(file)) throw std::runtime_error("unreasonable block indices");

    const QJsonObject entry = toJson(file, md5);
    const QString key = QString::fromLatin1(catalogKey(file));
    if (!manifest.contains(key)) {
        qDebug().noquote() << QStringLiteral("added entry: ") + key;
        manifest.insert(key, QJsonArray{entry});
    }

    QJsonArray entries;
    const QJsonValue member = manifest.value(key);
    if (member.isArray()) {
        entries = member.toArray();
    } else {
        qDebug().noquote() << QStringLiteral("Catalog entries for ") + key +
                                  QStringLiteral(" is not an array. Repairing.");
        entries = QJsonArray{entry};
    }

    // Elements that are not objects are noted on the way and removed at the
    // end, so the indices of the walk stay valid; the walk stops at the match.
    QVector<int> badIndices;
    bool matched = false;
    for (int index = 0; index < entries.size(); ++index) {
        const QJsonValue element = entries.at(index);
        if (!element.isObject()) {
            qDebug() << "Found bad entry in catalogue during update. Removing";
            badIndices.append(index);
            continue;
        }
        if (!isEntryFor(element.toObject(), *combined)) continue;
        logEntryChange("Updating", key, *combined);
        entries.replace(index, entry);
        matched = true;
        break;
    }
    if (!matched) {
        logEntryChange("Appending", key, *combined);
        entries.append(entry);
    }
    for (auto index = badIndices.crbegin(); index != badIndices.crend(); ++index) entries.removeAt(*index);
    manifest.insert(key, entries);
}

std::vector<std::unique_ptr<const IFirmwareCatalogFile>> HcuAndTalvikCatalogManager::findFirmware(
    const ISystemIdentity& identity, const QDir& catalogDir, const QJsonObject& manifest) const {
    std::vector<std::unique_ptr<const IFirmwareCatalogFile>> found;
    const HcuAndTalvikSystemIdentity* system = asCombinedIdentity(identity);
    if (system == nullptr) {
        qDebug() << wrongSystemText;
        return found;
    }

    const QString key = QString::fromLatin1(detectorTypeName(identity.detectorType()));
    const QJsonValue member = manifest.value(key);
    if (!member.isArray()) {
        qDebug().noquote() << QStringLiteral("No firmware for the detector ") + key + QStringLiteral(" found");
        return found;
    }

    // A Talvik sub-system that reported no hardware revision (0), or none
    // identified at all, accepts every entry.
    const std::uint8_t talvikRevision = system->talvik ? system->talvik->hardwareRevision : 0;
    const QJsonArray entries = member.toArray();
    for (const QJsonValue& element : entries) {
        if (!element.isObject()) {
            qDebug() << "Found non-object in firmware list";
            continue;
        }
        const QJsonObject entry = element.toObject();
        const std::uint8_t controlPodHardware = lowByte(entry.value(controlPodHardwareMember).toInt());
        const std::uint8_t talvikHardware = lowByte(entry.value(talvikHardwareMember).toInt());
        if (controlPodHardware != system->hcu.hardwareRevision) {
            qDebug() << "Mis-matched compatible control pod hardware version";
            continue;
        }
        if (talvikRevision != 0 && talvikRevision != talvikHardware) {
            qDebug() << "Mis-matched compatible talvik sub-system hardware version";
            continue;
        }
        if (!makeCatalogFile(found, identity, catalogDir, entry, controlPodHardware, talvikHardware)) {
            qWarning() << "Could not populate catalog files";
            return found;
        }
    }
    return found;
}

QJsonObject HcuAndTalvikCatalogManager::toJson(const IFirmwareCatalogFile& file, const QString& md5) const {
    const HcuAndTalvikFirmwareCatalogFile* combined = asCombinedFile(file);
    if (combined == nullptr) {
        qWarning() << "This firmware cannot be added to the catalog by the hcuAndTalvik catalog manager";
        return {};
    }
    return QJsonObject{
        {controlPodVersionMember, toString(combined->controlPodVersion())},
        {talvikVersionMember, toString(combined->talvikVersion())},
        {checksumMember, md5},
        {controlPodHardwareMember, combined->controlPodHardwareVersion()},
        {talvikHardwareMember, combined->talvikHardwareVersion()},
        {hcuBlockMember, combined->hcuBlockIndex()},
        {cpuAppBlockMember, combined->cpuAppBlockIndex()},
        {cpuNetBlockMember, combined->cpuNetBlockIndex()},
    };
}

bool HcuAndTalvikCatalogManager::isValid(const IFirmwareCatalogFile& file) const {
    const HcuAndTalvikFirmwareCatalogFile* combined = asCombinedFile(file);
    if (combined == nullptr) {
        qWarning() << "This firmware cannot be added to the catalog by the hcu and talvik catalog manager";
        return false;
    }
    if (combined->hcuBlockIndex() < 0) {
        qWarning() << "Unreasonable hcu block index" << combined->hcuBlockIndex();
        return false;
    }
    if (combined->cpuAppBlockIndex() < 0) {
        qWarning() << "Unreasonable talvik cpu app block index" << combined->cpuAppBlockIndex();
        return false;
    }
    if (combined->cpuNetBlockIndex() < 0) {
        qWarning() << "Unreasonable talvik cpu net block index" << combined->cpuNetBlockIndex();
        return false;
    }
    return true;
}

bool HcuAndTalvikCatalogManager::makeCatalogFile(std::vector<std::unique_ptr<const IFirmwareCatalogFile>>& out,
                                                 const ISystemIdentity& identity, const QDir& catalogDir,
                                                 const QJsonObject& entry,
                                                 std::uint8_t controlPodHardwareVersion,
                                                 std::uint8_t talvikHardwareVersion) const {
    const HcuAndTalvikSystemIdentity* system = asCombinedIdentity(identity);
    if (system == nullptr) {
        qDebug() << wrongSystemText;
        return false;
    }

    // The checksum becomes a path only when it is a copy name, so an edited
    // manifest cannot point an installation at a file outside the catalogue.
    const QString checksum = entry.value(checksumMember).toString();
    if (!isPackageCopyName(checksum)) {
        qWarning() << "Catalogue entry does not name a package copy, skipped:" << entry;
        return true;
    }
    const QString path = catalogDir.absoluteFilePath(checksum);
    const Version controlPodVersion = parseCatalogVersion(entry.value(controlPodVersionMember).toString());
    const Version talvikVersion = parseCatalogVersion(entry.value(talvikVersionMember).toString());
    const int hcuBlockIndex = entry.value(hcuBlockMember).toInt();
    const int cpuAppBlockIndex = entry.value(cpuAppBlockMember).toInt();
    const int cpuNetBlockIndex = entry.value(cpuNetBlockMember).toInt();

    if (system->talvik) {
        out.push_back(std::make_unique<HcuAndTalvikFirmwareCatalogFile>(
            hcuBlockIndex, system->hcu.detectorType, controlPodVersion, controlPodHardwareVersion,
            cpuAppBlockIndex, cpuNetBlockIndex, system->talvik->detectorType, talvikVersion, 0u,
            talvikHardwareVersion, path));
        return true;
    }
    qWarning() << "No talvik identity is available, catalog for the talvik sub-system is not populated.";
    out.push_back(std::make_unique<HcuAndTalvikFirmwareCatalogFile>(
        hcuBlockIndex, system->hcu.detectorType, controlPodVersion, controlPodHardwareVersion, 0, 0, 0,
        Version(), 0u, 0, path));
    return true;
}

const char* HcuAndTalvikCatalogManager::catalogKey(const IFirmwareCatalogFile& file) const {
    return detectorTypeName(file.detectorType());
}

}  // namespace kelo
