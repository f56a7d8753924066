/*
 * Tests the manager that records combined control-pod and Talvik image sets into a JSON manifest
 * and finds them again for a connected detector. Expected entries are built with the manager's own
 * toJson through entryOf, so the tests check how entries are placed rather than a format fixed by
 * hand. updateCatalog is tested on how it replaces, appends, drops and repairs the rows of one
 * manifest member while leaving other members alone. findFirmware is tested on matching by
 * control-pod and Talvik hardware versions, on the paths it builds in the catalogue folder, and on
 * skipping checksums that are not copy names. Each case captures the log and compares exact
 * message lists, so message order is part of each expectation.
 */
#include "kelo/catalogue/HcuAndTalvikCatalogManager.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <stdexcept>

#include "fixtures/LogCapture.h"
#include "kelo/catalogue/TalvikFirmwareCatalogFile.h"
#include "kelo/services/LegacySystemIdentity.h"
#include "tests/kelo/catalogue/CatalogueTestSupport.h"

namespace kelo {
namespace {

using test::detector;
using test::ImageSet;

// Both checksums are 32 lowercase hex digits, the only checksum form OnlyCopyNamesBecomePaths
// shows becoming a path. They differ so that rows written by two packages can be told apart.
const QString md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString otherMd5 = QStringLiteral("fedcba9876543210fedcba9876543210");
// The member name under which detector(3, 1) and the default ImageSet are filed in these tests.
const QString korvex700 = QStringLiteral("KORVEX 700");

// A fresh manager serialises the set, so expected rows follow whatever toJson writes. The checksum
// defaults to md5, which marks the package being recorded.
QJsonObject entryOf(const ImageSet& set, const QString& checksum = md5) {
    return HcuAndTalvikCatalogManager().toJson(set.file(), checksum);
}

// The defaults 3 and "1.78.3" are the default ImageSet's control-pod hardware and version, as
// EntryHasExactlyItsEightMembers shows.
QString updating(int hardware = 3, const char* version = "1.78.3") {
    return QStringLiteral("Updating catalogue entry for KORVEX 700 - Hw: %1, Sw: %2").arg(hardware).arg(version);
}

// The Talvik hardware comes first because it is the field that differs between the rows dropped in
// the table below.
QString dropping(int talvikHardware, int hardware = 3, const char* version = "1.78.3") {
    return QStringLiteral("Dropping catalogue entry for KORVEX 700 - Hw: %1, Sw: %2, Talvik Hw: %3 of an older package")
        .arg(hardware)
        .arg(version)
        .arg(talvikHardware);
}

QString appending(int hardware = 3, const char* version = "1.78.3") {
    return QStringLiteral("Appending catalogue entry for KORVEX 700 - Hw: %1, Sw: %2").arg(hardware).arg(version);
}

// A version text passes only as three dot-separated numbers with at most one dash suffix. Leading
// zeros are read, so "007" gives 7. Any other text gives the default Version. Only a component
// above 255 logs "Version out of range".
TEST(HcuAndTalvikCatalogManagerTest, VersionTexts) {
    struct Case {
        const char* text;
        Version expected;
        bool outOfRange;
    } cases[] = {
        {"1.78.3", {1, 78, 3}, false},
        {"1.78.3-beta", {1, 78, 3}, false},
        {"1.78.3-", {1, 78, 3}, false},
        {"0.0.1", {0, 0, 1}, false},
        {"255.255.255", {255, 255, 255}, false},
        {"007.08.9", {7, 8, 9}, false},
        {"1.78.3-a-b", {}, false},
        {"1.256.0", {}, true},
        {"99999999999.0.0", {}, false},  // too large for an int reads as 0, so 0.0.0
        {"1.2", {}, false},
        {"1.2.3.4", {}, false},
        {"1x2x3", {}, false},  // the pattern's dots match any character, the split does not
        {"v1.2.3", {}, false},
        {" 1.2.3", {}, false},
        {"-1.2.3", {}, false},
        {"", {}, false},
    };
    for (const auto& c : cases) {
        // A fresh capture for each row means the out-of-range check sees only that row's messages.
        test::LogCapture log;
        EXPECT_EQ(parseCatalogVersion(QString::fromLatin1(c.text)), c.expected) << c.text;
        EXPECT_EQ(log.contains(QStringLiteral("Version out of range")), c.outOfRange) << c.text;
    }
}

// The entry is compared as indented text, so the exact set of eight members and their values are
// fixed together. Talvik hardware 1 and version 2.4.0 are ImageSet defaults.
TEST(HcuAndTalvikCatalogManagerTest, EntryHasExactlyItsEightMembers) {
    ImageSet set;
    set.hcuBlockIndex = 4;
    set.cpuAppBlockIndex = 5;
    set.cpuNetBlockIndex = 6;
    EXPECT_EQ(QJsonDocument(entryOf(set)).toJson(QJsonDocument::Indented), QByteArray(R"({
    "compatibleControlPodHardwareVersion": 3,
    "controlPodVersion": "1.78.3",
    "cpuAppBlockIndex": 5,
    "cpuNetBlockIndex": 6,
    "firmwareMd5Checksum": "0123456789abcdef0123456789abcdef",
    "hcuBlockIndex": 4,
    "talvikHardwareVersion": 1,
    "talvikSoftwareVersion": "2.4.0"
}
)"));
}

TEST(HcuAndTalvikCatalogManagerTest, OtherKindsAreNotRecorded) {
    const TalvikFirmwareCatalogFile talvikOnly(1, 2, 16, Version(2, 4, 0), 7, 1, QStringLiteral("/p"));
    HcuAndTalvikCatalogManager manager;
    QJsonObject manifest{{korvex700, QJsonArray{entryOf(ImageSet())}}};
    const QJsonObject before = manifest;
    test::LogCapture log;
    // A Talvik-only file is refused before any member is looked at, so the manifest stays equal to
    // its copy and only the cast message is logged.
    manager.updateCatalog(manifest, talvikOnly, md5);
    EXPECT_EQ(manifest, before);
    EXPECT_EQ(log.texts(), QStringList{QStringLiteral("could not cast to HcuAndTalvikFimwareCatalogFile")});

    // The log is cleared so the next expectation sees only the two warnings from isValid and
    // toJson, in that order.
    log.clear();
    EXPECT_FALSE(manager.isValid(talvikOnly));
    EXPECT_EQ(manager.toJson(talvikOnly, md5), QJsonObject());
    EXPECT_EQ(log.texts(QtWarningMsg),
              (QStringList{QStringLiteral("This firmware cannot be added to the catalog by the hcu and talvik catalog manager"),
                           QStringLiteral("This firmware cannot be added to the catalog by the hcuAndTalvik catalog manager")}));
}

// On an empty manifest the member is created first and logged as added. The new row is then logged
// as an update, not an append.
TEST(HcuAndTalvikCatalogManagerTest, FirstRecordCreatesTheMemberAndReplacesItsOwnEntry) {
    HcuAndTalvikCatalogManager manager;
    QJsonObject manifest;
    test::LogCapture log;
    manager.updateCatalog(manifest, ImageSet().file(), md5);
    EXPECT_EQ(manifest, (QJsonObject{{korvex700, QJsonArray{entryOf(ImageSet())}}}));
    EXPECT_EQ(log.texts(), (QStringList{QStringLiteral("added entry: KORVEX 700"), updating()}));
}

// Each row starts from a manifest member, records one image set and names the
// member afterwards.
TEST(HcuAndTalvikCatalogManagerTest, RecordingReplacesTheEntryOfTheSameSetAndAppendsAnyOther) {
    // The recorded set differs from the default only in its Talvik version (2.5.0). Its key fields
    // therefore match the default set's rows while its JSON does not.
    ImageSet recorded;
    recorded.talvikVersion = Version(2, 5, 0);
    ImageSet otherPodVersion;
    otherPodVersion.controlPodVersion = Version(1, 79, 0);
    ImageSet otherPodHardware;
    otherPodHardware.controlPodHardwareVersion = 4;
    ImageSet otherTalvikHardware;
    otherTalvikHardware.talvikHardwareVersion = 2;
    ImageSet thirdTalvikHardware;
    thirdTalvikHardware.talvikHardwareVersion = 3;
    // The hand-written suffix parses to 1.78.3, as VersionTexts shows, so this row still counts as
    // the same set.
    ImageSet suffixed;  // written by hand as "1.78.3-rc": the same version
    QJsonObject suffixedEntry = entryOf(suffixed, otherMd5);
    suffixedEntry.insert(QStringLiteral("controlPodVersion"), QStringLiteral("1.78.3-rc"));

    // Same control-pod version, pod hardware and Talvik hardware as the recorded set, but another
    // Talvik version and checksum. It is the row that gets replaced in place.
    const QJsonObject same = entryOf(ImageSet(), otherMd5);
    const QJsonObject fresh = entryOf(recorded);
    const QString badEntry = QStringLiteral("Found bad entry in catalogue during update. Removing");
    // Worked row: before = [hw 2 by otherMd5, 1.79.0 by otherMd5, same]. The first shares version
    // 1.78.3 but comes from another package, so it is dropped and logs dropping(2). The 1.79.0 row
    // is another version and stays. The third is replaced by fresh. The result is [1.79.0 row,
    // fresh].
    struct Case {
        const char* name;
        QJsonValue before;
        QJsonArray after;
        QStringList log;
    } cases[] = {
        {"same set, other Talvik version and checksum: replaced in place",
         QJsonArray{entryOf(otherPodVersion), same, entryOf(otherPodHardware)},
         {entryOf(otherPodVersion), fresh, entryOf(otherPodHardware)},
         {updating()}},
        {"a version text with a suffix names the same version", QJsonArray{suffixedEntry}, {fresh}, {updating()}},
        {"other control-pod version: appended", QJsonArray{entryOf(otherPodVersion)},
         {entryOf(otherPodVersion), fresh}, {appending()}},
        {"other control-pod hardware: appended", QJsonArray{entryOf(otherPodHardware)},
         {entryOf(otherPodHardware), fresh}, {appending()}},
        // One package whose Talvik images fit several hardware versions keeps
        // one entry per pair instead of each replacing the last.
        {"other Talvik hardware of the same package: appended", QJsonArray{entryOf(otherTalvikHardware)},
         {entryOf(otherTalvikHardware), fresh}, {appending()}},
        // A version never mixes two packages: the rows another package wrote
        // for it go, those of its other versions stay.
        {"another package's rows of the version go wherever they stand",
         QJsonArray{entryOf(otherTalvikHardware, otherMd5), entryOf(otherPodVersion, otherMd5), same},
         {entryOf(otherPodVersion, otherMd5), fresh},
         {dropping(2), updating()}},
        {"a newer package with fewer Talvik hardware versions leaves no row of the older one",
         QJsonArray{entryOf(otherTalvikHardware, otherMd5), entryOf(thirdTalvikHardware, otherMd5)},
         {fresh},
         {dropping(2), dropping(3), appending()}},
        {"non-objects before the match go, after it stay", QJsonArray{7, same, QStringLiteral("x")},
         {fresh, QStringLiteral("x")}, {badEntry, updating()}},
        {"non-objects go when nothing matches", QJsonArray{7, entryOf(otherPodVersion), QJsonValue::Null},
         {entryOf(otherPodVersion), fresh}, {badEntry, badEntry, appending()}},
        {"a member that is not an array is repaired", QStringLiteral("broken"), {fresh},
         {QStringLiteral("Catalog entries for KORVEX 700 is not an array. Repairing."), updating()}},
        {"a number member is repaired too", 12, {fresh},
         {QStringLiteral("Catalog entries for KORVEX 700 is not an array. Repairing."), updating()}},
    };
    for (const auto& c : cases) {
        // A second member holding a matching row is checked after each update, showing that only
        // the recorded set's member changes.
        const QJsonObject untouched{{QStringLiteral("KORVEX 900"), QJsonArray{same}}};
        QJsonObject manifest = untouched;
        manifest.insert(korvex700, c.before);
        test::LogCapture log;
        HcuAndTalvikCatalogManager().updateCatalog(manifest, recorded.file(), md5);
        EXPECT_EQ(manifest.value(korvex700), QJsonValue(c.after)) << c.name;
        EXPECT_EQ(manifest.value(QStringLiteral("KORVEX 900")), untouched.value(QStringLiteral("KORVEX 900")))
            << c.name;
        EXPECT_EQ(log.texts(), c.log) << c.name;
    }
}

// The block indices are checked before the manifest is touched: the exception leaves even the
// non-object 7 in place. Only the first negative index is reported, so the all-negative row logs
// just the hcu warning.
TEST(HcuAndTalvikCatalogManagerTest, NegativeBlockIndicesAreRefusedAndLeaveTheManifestAlone) {
    struct Case {
        int hcu, cpuApp, cpuNet;
        QString warning;
    } cases[] = {
        {-1, 1, 2, QStringLiteral("Unreasonable hcu block index -1")},
        {0, -2, 2, QStringLiteral("Unreasonable talvik cpu app block index -2")},
        {0, 1, -3, QStringLiteral("Unreasonable talvik cpu net block index -3")},
        {-1, -1, -1, QStringLiteral("Unreasonable hcu block index -1")},
    };
    for (const auto& c : cases) {
        ImageSet set;
        set.hcuBlockIndex = c.hcu;
        set.cpuAppBlockIndex = c.cpuApp;
        set.cpuNetBlockIndex = c.cpuNet;
        // Without the check first, the non-object 7 would be removed as a bad entry, so it shows
        // that no repair ran.
        QJsonObject manifest{{korvex700, QJsonArray{7, entryOf(ImageSet())}}};
        const QJsonObject before = manifest;
        test::LogCapture log;
        try {
            HcuAndTalvikCatalogManager().updateCatalog(manifest, set.file(), md5);
            ADD_FAILURE() << "no exception for " << c.warning.toStdString();
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "unreasonable block indices");
        }
        EXPECT_EQ(manifest, before) << c.warning.toStdString();
        EXPECT_EQ(log.texts(), QStringList{c.warning});
    }
}

// Detector type 28 is filed under "Invalid Detector Type", and a detector of type 40 finds that
// row. Both unlisted types therefore map to the same member.
TEST(HcuAndTalvikCatalogManagerTest, TypesOutsideTheTableAreFiledAndFoundUnderOneKey) {
    ImageSet set;
    set.detectorType = 28;
    HcuAndTalvikCatalogManager manager;
    QJsonObject manifest;
    test::LogCapture log;
    manager.updateCatalog(manifest, set.file(), md5);
    EXPECT_EQ(manifest.keys(), QStringList{QStringLiteral("Invalid Detector Type")});
    const auto found = manager.findFirmware(detector(3, 1, static_cast<DetectorType>(40)), QDir(QStringLiteral("/c")),
                                            manifest);
    ASSERT_EQ(found.size(), 1u);
}

// Found files point into folder. combined throws instead of returning null, so a file of another
// type fails the test at the cast.
class FindFirmwareTest : public ::testing::Test {
protected:
    std::vector<std::unique_ptr<const IFirmwareCatalogFile>> find(const ISystemIdentity& identity) {
        return HcuAndTalvikCatalogManager().findFirmware(identity, folder, manifest);
    }
    const HcuAndTalvikFirmwareCatalogFile& combined(const std::unique_ptr<const IFirmwareCatalogFile>& file) {
        const auto* result = dynamic_cast<const HcuAndTalvikFirmwareCatalogFile*>(file.get());
        if (result == nullptr) throw std::logic_error("not a combined file");
        return *result;
    }

    QDir folder{QStringLiteral("/data/catalog")};
    QJsonObject manifest;
};

TEST_F(FindFirmwareTest, AnEntryBecomesAFileForTheConnectedDetector) {
    ImageSet set;
    set.hcuBlockIndex = 4;
    set.cpuAppBlockIndex = 5;
    set.cpuNetBlockIndex = 6;
    // The stored row keeps neither detector type. The found file takes MODEL_1 and the Talvik type
    // CORRAN from detector(3, 1), and pairing value 0.
    set.detectorType = DetectorType::OSTREL2_MODEL_2;  // what the entry was filed from is not stored
    manifest.insert(korvex700, QJsonArray{entryOf(set)});
    const auto found = find(detector(3, 1));
    ASSERT_EQ(found.size(), 1u);
    const HcuAndTalvikFirmwareCatalogFile& file = combined(found[0]);
    // The path is the catalogue folder joined with the row's checksum.
    EXPECT_EQ(file.filePath(), QStringLiteral("/data/catalog/") + md5);
    EXPECT_EQ(file.hcuBlockIndex(), 4);
    EXPECT_EQ(file.detectorType(), DetectorType::OSTREL2_MODEL_1);
    EXPECT_EQ(file.controlPodVersion(), Version(1, 78, 3));
    EXPECT_EQ(file.controlPodHardwareVersion(), 3);
    EXPECT_EQ(file.cpuAppBlockIndex(), 5);
    EXPECT_EQ(file.cpuNetBlockIndex(), 6);
    EXPECT_EQ(file.talvikDetectorType(), DetectorType::OSTREL2_CORRAN);
    EXPECT_EQ(file.talvikVersion(), Version(2, 4, 0));
    EXPECT_EQ(file.pairingValue(), 0u);
    EXPECT_EQ(file.talvikHardwareVersion(), 1);
}

TEST_F(FindFirmwareTest, EntriesAreMatchedOnBothHardwareVersions) {
    // 259 is 0x103, so only its low byte, 3, takes part in the match.
    ImageSet podHardware259;  // low eight bits are 3
    podHardware259.controlPodHardwareVersion = 259;
    ImageSet podHardware4;
    podHardware4.controlPodHardwareVersion = 4;
    ImageSet talvikHardware2;
    talvikHardware2.talvikHardwareVersion = 2;
    talvikHardware2.controlPodVersion = Version(1, 79, 0);
    // Missing members read as 0, so this row matches only pod hardware 0 and is found with Talvik
    // hardware 0.
    QJsonObject missingNumbers = entryOf(ImageSet());
    missingNumbers.remove(QStringLiteral("compatibleControlPodHardwareVersion"));
    missingNumbers.remove(QStringLiteral("talvikHardwareVersion"));
    manifest.insert(korvex700, QJsonArray{entryOf(podHardware259), QStringLiteral("junk"), entryOf(podHardware4),
                                          entryOf(talvikHardware2), missingNumbers});

    const QString podMismatch = QStringLiteral("Mis-matched compatible control pod hardware version");
    const QString talvikMismatch = QStringLiteral("Mis-matched compatible talvik sub-system hardware version");
    const QString nonObject = QStringLiteral("Found non-object in firmware list");
    struct Case {
        const char* name;
        Ostrel2SystemIdentity identity;
        std::vector<int> talvikHardware;  // of the files found, in manifest order
        QStringList log;
    } cases[] = {
        {"pod 3, Talvik 1", detector(3, 1), {1}, {nonObject, podMismatch, talvikMismatch, podMismatch}},
        {"pod 3, Talvik 2", detector(3, 2), {2}, {talvikMismatch, nonObject, podMismatch, podMismatch}},
        {"Talvik revision 0 accepts every entry", detector(3, 0), {1, 2}, {nonObject, podMismatch, podMismatch}},
        {"pod 0 matches the entry without numbers", detector(0, 0), {0},
         {podMismatch, nonObject, podMismatch, podMismatch}},
        {"pod 4, Talvik 1", detector(4, 1), {1}, {podMismatch, nonObject, podMismatch, podMismatch}},
    };
    // Trace for detector(3, 1) over [pod 259, "junk", pod 4, Talvik 2, no numbers]. 259 matches
    // and gives Talvik 1. "junk" logs the non-object message. Pod 4 logs a pod mismatch. The
    // Talvik 2 row logs a Talvik mismatch. The numberless row logs a pod mismatch. A pod mismatch
    // is logged instead of a Talvik one, which shows the pod check comes first.
    for (auto& c : cases) {
        test::LogCapture log;
        const auto found = find(c.identity);
        std::vector<int> talvikHardware;
        for (const auto& file : found) talvikHardware.push_back(combined(file).talvikHardwareVersion());
        EXPECT_EQ(talvikHardware, c.talvikHardware) << c.name;
        EXPECT_EQ(log.texts(), c.log) << c.name;
    }
}

// A package whose Talvik images fit two hardware versions gives two entries
// per control-pod version. A detector that reports no Talvik revision (or has
// no Talvik part) is offered one set of each control-pod version and
// hardware, the last of its entries in manifest order; one that reports its
// revision gets the entry of that revision.
TEST_F(FindFirmwareTest, WithoutATalvikRevisionOneSetPerControlPodVersionAndHardware) {
    // Every row of a control-pod version shares the default checksum. Only the pod version, pod
    // hardware and Talvik hardware vary.
    const auto entry = [](Version controlPod, int podHardware, int talvikHardware) {
        ImageSet set;
        set.controlPodVersion = controlPod;
        set.controlPodHardwareVersion = podHardware;
        set.talvikHardwareVersion = talvikHardware;
        return entryOf(set);
    };
    const Version older{1, 78, 3};
    const Version newer{1, 79, 0};
    manifest.insert(korvex700, QJsonArray{entry(older, 3, 1), entry(older, 3, 2), entry(newer, 3, 2),
                                          entry(older, 4, 1), entry(newer, 3, 1)});
    struct Case {
        const char* name;
        Ostrel2SystemIdentity identity;
        std::vector<std::pair<Version, int>> found;  // control-pod version and Talvik hardware, in order
    } cases[] = {
        {"Talvik revision 0", detector(3, 0), {{older, 2}, {newer, 1}}},
        {"no Talvik part", detector(3, std::nullopt), {{older, 0}, {newer, 0}}},
        {"Talvik revision 1", detector(3, 1), {{older, 1}, {newer, 1}}},
        {"Talvik revision 2", detector(3, 2), {{older, 2}, {newer, 2}}},
        {"other control-pod hardware", detector(4, 0), {{older, 1}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<Version, int>> found;
        for (const auto& file : find(c.identity)) {
            found.emplace_back(combined(file).controlPodVersion(), combined(file).talvikHardwareVersion());
        }
        EXPECT_EQ(found, c.found) << c.name;
    }
}

// The found file reports the low byte (3), not the stored 259.
TEST_F(FindFirmwareTest, ControlPodHardwareIsComparedByItsLowByte) {
    ImageSet set;
    set.controlPodHardwareVersion = 259;
    manifest.insert(korvex700, QJsonArray{entryOf(set)});
    const auto found = find(detector(3, 1));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(combined(found[0]).controlPodHardwareVersion(), 3);
}

// Talvik hardware 7 would mismatch any revision, yet with no Talvik part the row is found. Every
// Talvik field of the file is zero and one warning is logged.
TEST_F(FindFirmwareTest, WithoutATalvikPartTheTalvikSideIsZero) {
    ImageSet set;
    set.talvikHardwareVersion = 7;
    manifest.insert(korvex700, QJsonArray{entryOf(set)});
    test::LogCapture log;
    const auto found = find(detector(3, std::nullopt));
    ASSERT_EQ(found.size(), 1u);
    const HcuAndTalvikFirmwareCatalogFile& file = combined(found[0]);
    EXPECT_EQ(file.controlPodVersion(), Version(1, 78, 3));
    EXPECT_EQ(file.cpuAppBlockIndex(), 0);
    EXPECT_EQ(file.cpuNetBlockIndex(), 0);
    EXPECT_EQ(file.talvikDetectorType(), 0);
    EXPECT_EQ(file.talvikVersion(), Version());
    EXPECT_EQ(file.talvikHardwareVersion(), 0);
    EXPECT_EQ(log.texts(QtWarningMsg),
              QStringList{QStringLiteral(
                  "No talvik identity is available, catalog for the talvik sub-system is not populated.")});
}

TEST_F(FindFirmwareTest, NothingIsFoundForOtherSystemsOrMissingMembers) {
    // The KORVEX 900 member is a string, not a list. A MODEL_2 detector reaches it and still finds
    // nothing.
    manifest.insert(QStringLiteral("KORVEX 900"), QStringLiteral("not a list"));
    {
        // A legacy identity is refused before the manifest is read, with its own message.
        const LegacySystemIdentity legacy(std::nullopt, std::nullopt, std::nullopt, DetectorType::OSTREL2_MODEL_1,
                                          false, QStringLiteral("A1"), 0, {});
        test::LogCapture log;
        EXPECT_TRUE(find(legacy).empty());
        EXPECT_EQ(log.texts(), QStringList{QStringLiteral("This manager cannot find files for this type of system")});
    }
    {
        test::LogCapture log;
        EXPECT_TRUE(find(detector(3, 1)).empty());
        EXPECT_EQ(log.texts(), QStringList{QStringLiteral("No firmware for the detector KORVEX 700 found")});
    }
    {
        test::LogCapture log;
        EXPECT_TRUE(find(detector(3, 1, DetectorType::OSTREL2_MODEL_2)).empty());
        EXPECT_EQ(log.texts(), QStringList{QStringLiteral("No firmware for the detector KORVEX 900 found")});
    }
}

// The checksum becomes a path inside the catalogue folder only in the form of
// a copy name; any other text is skipped rather than followed.
TEST_F(FindFirmwareTest, OnlyCopyNamesBecomePaths) {
    // Of the six checksums only otherMd5 is 32 lowercase hex digits. The relative and absolute
    // paths, the uppercase and 33-character forms, the empty text and the row with no checksum
    // each give one warning, six in all.
    QJsonArray entries;
    for (const QString& checksum : {QStringLiteral("../../etc/passwd"), QStringLiteral("/etc/passwd"),
                                    md5.toUpper(), md5 + QStringLiteral("0"), QString(), otherMd5}) {
        entries.append(entryOf(ImageSet(), checksum));
    }
    QJsonObject withoutChecksum = entryOf(ImageSet());
    withoutChecksum.remove(QStringLiteral("firmwareMd5Checksum"));
    entries.append(withoutChecksum);
    manifest.insert(korvex700, entries);
    test::LogCapture log;
    const auto found = find(detector(3, 1));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->filePath(), QStringLiteral("/data/catalog/") + otherMd5);
    EXPECT_EQ(log.texts(QtWarningMsg).size(), 6);
}

}  // namespace
}  // namespace kelo
