/*
 * Keeps the manifest entries of combined HcuAndTalvik image sets and turns them back into
 * catalogue files. The manifest holds one JSON array per detector type name, and each object in it
 * describes one image set by package copy, control-pod version, control-pod hardware and Talvik
 * hardware, in the form toJson writes. updateCatalog merges a newly recorded file into that array,
 * replacing or dropping entries of the same control-pod set. findFirmware filters the array by the
 * hardware revisions of a HcuAndTalvikSystemIdentity and hands each chosen entry to
 * makeCatalogFile, which builds a file pointing at its copy in the catalogue folder. Versions
 * travel as text and are read back by parseCatalogVersion.
 */
#include "kelo/catalogue/HcuAndTalvikCatalogManager.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "kelo/catalogue/HcuAndTalvikFirmwareCatalogFile.h"
#include "kelo/catalogue/PackageCopyName.h"
#include "kelo/core/DetectorType.h"
#include "kelo/services/HcuAndTalvikSystemIdentity.h"

namespace kelo {

namespace {

// Member names of a manifest entry; toJson writes them and every reader looks them up, so renaming
// one changes the manifest format. checksumMember shares its name with packageCopyMember, so the
// value it holds is the package copy's name.
const QString controlPodVersionMember = QStringLiteral("controlPodVersion");
const QString talvikVersionMember = QStringLiteral("talvikSoftwareVersion");
const QString checksumMember = QString::fromLatin1(packageCopyMember);
const QString controlPodHardwareMember = QStringLiteral("compatibleControlPodHardwareVersion");
const QString talvikHardwareMember = QStringLiteral("talvikHardwareVersion");
const QString hcuBlockMember = QStringLiteral("hcuBlockIndex");
const QString cpuAppBlockMember = QStringLiteral("cpuAppBlockIndex");
const QString cpuNetBlockMember = QStringLiteral("cpuNetBlockIndex");

// Logged by findFirmware and makeCatalogFile when the identity is not a
// HcuAndTalvikSystemIdentity.
constexpr const char* wrongSystemText = "This manager cannot find files for this type of system";

// Null when file is some other kind of catalogue file; each caller logs and gives up in that case.
const HcuAndTalvikFirmwareCatalogFile* asCombinedFile(const IFirmwareCatalogFile& file) {
    return dynamic_cast<const HcuAndTalvikFirmwareCatalogFile*>(&file);
}

// Null for identities of other systems.
const HcuAndTalvikSystemIdentity* asCombinedIdentity(const ISystemIdentity& identity) {
    return dynamic_cast<const HcuAndTalvikSystemIdentity*>(&identity);
}

// Hardware versions are compared by their low eight bits, as the detector reports them.
std::uint8_t lowByte(int number) { return static_cast<std::uint8_t>(number & 0xFF); }

// QString::arg fills the lowest-numbered placeholder left, so once verb and key take %1 and %2,
// the hardware version fills %4 and the version text fills %6.
void logEntryChange(const char* verb, const QString& key, const HcuAndTalvikFirmwareCatalogFile& file) {
    qDebug().noquote() << QStringLiteral("%1 catalogue entry for %2 - Hw: %4, Sw: %6")
                              .arg(QLatin1String(verb), key)
                              .arg(file.controlPodHardwareVersion())
                              .arg(toString(file.controlPodVersion()));
}

// The same control-pod version for the same control-pod hardware: entries of
// one image set, whatever their Talvik hardware.
bool isSameControlPodSet(const QJsonObject& entry, const HcuAndTalvikFirmwareCatalogFile& file) {
    return parseCatalogVersion(entry.value(controlPodVersionMember).toString()) == file.controlPodVersion() &&
           entry.value(controlPodHardwareMember).toInt() == lowByte(file.controlPodHardwareVersion());
}

// Only the Talvik hardware is compared; callers check isSameControlPodSet first.
bool isSameTalvikHardware(const QJsonObject& entry, const HcuAndTalvikFirmwareCatalogFile& file) {
    return entry.value(talvikHardwareMember).toInt() == lowByte(file.talvikHardwareVersion());
}

// Prints the entry's stored numbers as they are, not masked to a byte.
void logDroppedEntry(const QString& key, const QJsonObject& entry) {
    qDebug().noquote() << QStringLiteral(
                              "Dropping catalogue entry for %1 - Hw: %2, Sw: %3, Talvik Hw: %4 of an older package")
                              .arg(key)
                              .arg(entry.value(controlPodHardwareMember).toInt())
                              .arg(entry.value(controlPodVersionMember).toString())
                              .arg(entry.value(talvikHardwareMember).toInt());
}

// What findFirmware offers a detector whose Talvik part reported no
// hardware revision: of the entries for one control-pod version and
// control-pod hardware, only the last in manifest order (the one that
// matching on those two alone would have kept), so the choice never holds
// look-alike sets.
struct ControlPodSetKey {
    // Parsed from the entry's control-pod version text; a text that does not parse gives the
    // default Version, so all such entries share one set key.
    Version version;
    // Low byte of the stored control-pod hardware.
    std::uint8_t hardware;
    bool operator==(const ControlPodSetKey& other) const {
        return version == other.version && hardware == other.hardware;
    }
};

}  // namespace

// Reads "major.minor.patch" with at most one hyphen suffix, each number 0 to 255; anything else
// gives a default Version. Example: "4.10.2-rc1" splits into "4.10.2" and "rc1" and gives
// Version(4, 10, 2); "1.2.3-a-b" has three hyphen parts and "256.0.0" is out of range, so both
// give the default.
Version parseCatalogVersion(const QString& text) {
    if (text.isEmpty()) return {};
    static const QRegularExpression hyphen(QStringLiteral("\\-"));
    static const QRegularExpression fullStop(QStringLiteral("\\."));
    // The unescaped dot in this pattern matches any character; the split on full stops below is
    // what demands three dot-separated parts, so "1x2x3" passes here but is rejected there.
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
    // Each part must fit the uint8_t fields of Version.
    if (major > 255 || minor > 255 || patch > 255) {
        qDebug() << "Version out of range";
        return {};
    }
    return Version(static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor),
                   static_cast<std::uint8_t>(patch));
}

// Merges file into the array under its detector type name. A file of another kind is ignored; one
// with a negative block index throws std::runtime_error before the manifest is touched, which the
// caller has to catch.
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
    // A missing key starts as an array holding just the new entry, which then goes through the
    // same pass as any other array.
    if (!manifest.contains(key)) {
        qDebug().noquote() << QStringLiteral("added entry: ") + key;
        manifest.insert(key, QJsonArray{entry});
    }

    QJsonArray entries;
    const QJsonValue member = manifest.value(key);
    // A member that is not an array is replaced by a new array holding only this entry, and what
    // it held is lost.
    if (member.isArray()) {
        entries = member.toArray();
    } else {
        qDebug().noquote() << QStringLiteral("Catalog entries for ") + key +
                                  QStringLiteral(" is not an array. Repairing.");
        entries = QJsonArray{entry};
    }

    // One pass builds the new array. Elements that are not objects are
    // removed until the matching entry is found and left alone after it.
    // Entries of the set's control-pod version and hardware that another
    // package wrote are dropped wherever they stand, so one version never
    // mixes two packages (the newer one may cover fewer Talvik hardware
    // versions than the older did).
    QJsonArray kept;
    bool matched = false;
    for (const QJsonValue& element : qAsConst(entries)) {
        if (!element.isObject()) {
            if (!matched) {
                qDebug() << "Found bad entry in catalogue during update. Removing";
                continue;
            }
            kept.append(element);
            continue;
        }
        const QJsonObject object = element.toObject();
        // Entries of other control-pod versions or hardware are kept unchanged and in place.
        if (!isSameControlPodSet(object, *combined)) {
            kept.append(element);
            continue;
        }
        // Only the first entry of the set with the same Talvik hardware is replaced, in its place;
        // a later one with that hardware falls through to the checksum test. Example: given
        // A(1.2.3, hw 5, Talvik 1, copy X) and B(1.2.3, hw 5, Talvik 2, copy X) and a new file for
        // 1.2.3, hw 5, Talvik 1 from copy Y, A becomes the new entry and B is dropped below,
        // leaving one entry.
        if (!matched && isSameTalvikHardware(object, *combined)) {
            logEntryChange("Updating", key, *combined);
            kept.append(entry);
            matched = true;
            continue;
        }
        // Other entries of the set survive only when they came from this same package copy, such
        // as its other Talvik hardware versions.
        if (object.value(checksumMember).toString() != md5) {
            logDroppedEntry(key, object);
            continue;
        }
        kept.append(element);
    }
    // No entry had this set and Talvik hardware, so the new one goes to the end of the array.
    if (!matched) {
        logEntryChange("Appending", key, *combined);
        kept.append(entry);
    }
    // insert overwrites the old array under key.
    manifest.insert(key, kept);
}

// Looks under the identity's detector type name, the same name catalogKey derives from a file's
// detector type when updateCatalog stores it.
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
    // identified at all, accepts every entry, but is offered one set per
    // control-pod version and hardware.
    const std::uint8_t talvikRevision = system->talvik ? system->talvik->hardwareRevision : 0;
    const QJsonArray entries = member.toArray();
    std::vector<QJsonObject> accepted;
    for (const QJsonValue& element : entries) {
        if (!element.isObject()) {
            qDebug() << "Found non-object in firmware list";
            continue;
        }
        const QJsonObject entry = element.toObject();
        const std::uint8_t controlPodHardware = lowByte(entry.value(controlPodHardwareMember).toInt());
        const std::uint8_t talvikHardware = lowByte(entry.value(talvikHardwareMember).toInt());
        // Control-pod hardware must match exactly, compared by low byte.
        if (controlPodHardware != system->hcu.hardwareRevision) {
            qDebug() << "Mis-matched compatible control pod hardware version";
            continue;
        }
        // With a known Talvik revision only entries for that hardware pass; with 0 every Talvik
        // hardware passes.
        if (talvikRevision != 0 && talvikRevision != talvikHardware) {
            qDebug() << "Mis-matched compatible talvik sub-system hardware version";
            continue;
        }
        accepted.push_back(entry);
    }

    const auto setKeyOf = [](const QJsonObject& entry) {
        return ControlPodSetKey{parseCatalogVersion(entry.value(controlPodVersionMember).toString()),
                                lowByte(entry.value(controlPodHardwareMember).toInt())};
    };
    // Every accepted entry is offered unless the pass below marks it off, which happens only when
    // the Talvik revision is 0.
    std::vector<bool> offered(accepted.size(), true);
    if (talvikRevision == 0) {
        // walking backwards, the first entry met of each set is its last
        std::vector<ControlPodSetKey> seen;
        // Example: accepted [S1 Talvik 1, S1 Talvik 2, S2] is walked as S2, then S1 Talvik 2, both
        // new; S1 Talvik 1 repeats S1 and is not offered, leaving S1 Talvik 2 and S2 in manifest
        // order.
        for (std::size_t index = accepted.size(); index-- > 0;) {
            const ControlPodSetKey setKey = setKeyOf(accepted[index]);
            if (std::find(seen.begin(), seen.end(), setKey) != seen.end()) {
                offered[index] = false;
                continue;
            }
            seen.push_back(setKey);
        }
    }

    // Files are built in manifest order; a failure returns the files built so far.
    for (std::size_t index = 0; index < accepted.size(); ++index) {
        if (!offered[index]) continue;
        const QJsonObject& entry = accepted[index];
        const std::uint8_t controlPodHardware = lowByte(entry.value(controlPodHardwareMember).toInt());
        const std::uint8_t talvikHardware = lowByte(entry.value(talvikHardwareMember).toInt());
        // The masked low bytes become the file's hardware versions.
        if (!makeCatalogFile(found, identity, catalogDir, entry, controlPodHardware, talvikHardware)) {
            qWarning() << "Could not populate catalog files";
            return found;
        }
    }
    return found;
}

// Versions are stored as text and hardware versions as the full numbers the file reports; readers
// mask the latter to their low byte. A file of another kind gives an empty object.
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

// Zero is an accepted block index; only negative ones are refused, and only the first one found is
// logged.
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

// Appends one file built from entry to out. False only when identity is not a
// HcuAndTalvikSystemIdentity; a skipped entry still gives true so the caller goes on with the
// rest.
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
    // Missing or non-numeric members read as 0.
    const int hcuBlockIndex = entry.value(hcuBlockMember).toInt();
    const int cpuAppBlockIndex = entry.value(cpuAppBlockMember).toInt();
    const int cpuNetBlockIndex = entry.value(cpuNetBlockMember).toInt();

    // With a Talvik identity the file carries that sub-system's detector type and the entry's
    // Talvik version and hardware.
    if (system->talvik) {
        out.push_back(std::make_unique<HcuAndTalvikFirmwareCatalogFile>(
            hcuBlockIndex, system->hcu.detectorType, controlPodVersion, controlPodHardwareVersion,
            cpuAppBlockIndex, cpuNetBlockIndex, system->talvik->detectorType, talvikVersion, 0u,
            talvikHardwareVersion, path));
        return true;
    }
    qWarning() << "No talvik identity is available, catalog for the talvik sub-system is not populated.";
    // Without one, the Talvik block indices, detector type, version and hardware are zero or
    // default and the talvikHardwareVersion argument goes unused, so only the control-pod part is
    // filled.
    out.push_back(std::make_unique<HcuAndTalvikFirmwareCatalogFile>(
        hcuBlockIndex, system->hcu.detectorType, controlPodVersion, controlPodHardwareVersion, 0, 0, 0,
        Version(), 0u, 0, path));
    return true;
}

// The pointer comes from detectorTypeName; updateCatalog copies it into a QString with fromLatin1.
const char* HcuAndTalvikCatalogManager::catalogKey(const IFirmwareCatalogFile& file) const {
    return detectorTypeName(file.detectorType());
}

}  // namespace kelo
