/*
 * Tests the firmware catalogue, which keeps a copy of each added package in its folder, named by
 * the lowercase hex MD5 of the package bytes, next to a JSON manifest that maps product names to
 * arrays of entries carrying that checksum. Each test writes packages under a temporary root and
 * opens a catalogue on root/data/catalog through the fixture. It then adds image sets with
 * addOrUpdateFirmware and checks the folder listing, the manifest bytes and the log lines that
 * LogCapture collects. Opening the catalogue again stands for a restart: loading drops entries
 * whose copy is gone, and destroying a catalogue saves the manifest once more. Bodies that could
 * hang on a FIFO or a huge manifest, or that need a file-size limit, run in a child process, some
 * of them under a watchdog.
 */
#include "kelo/catalogue/FilesystemFirmwareCatalog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "fixtures/ChildProcess.h"
#include "fixtures/LogCapture.h"
#include "fixtures/Fifo.h"
#include "kelo/catalogue/TalvikFirmwareCatalogFile.h"
#include "tests/kelo/catalogue/CatalogueTestSupport.h"

namespace kelo {
namespace {

using test::detector;
using test::ImageSet;

// The name the catalogue gives its manifest inside its folder; expected folder listings and backup
// names are built from it.
const QString manifestName = QStringLiteral("firmware_file_catalog.json");

// QByteArray::toHex writes lowercase hex, so this is both the name of a package's copy and the
// manifest's firmwareMd5Checksum value.
QString md5Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The entries dropped on load, one "No file for" line each.
int droppedEntries(const test::LogCapture& log) {
    int count = 0;
    // Only lines that begin with the prefix count, so other messages logged during a load leave
    // the count alone.
    for (const QString& text : log.texts()) count += text.startsWith(QStringLiteral("No file for")) ? 1 : 0;
    return count;
}

// Every test gets a fresh temporary root. catalogPath is not created here, so tests that put files
// in the folder before opening a catalogue create it with mkpath first.
class FilesystemFirmwareCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp stops the test before its body runs, so no test writes outside
        // a valid temporary root.
        ASSERT_TRUE(root.isValid());
        test::registerCatalogManager();
        catalogPath = root.filePath(QStringLiteral("data/catalog"));
        manifestPath = catalogPath + QLatin1Char('/') + manifestName;
    }

    // Truncates or creates the file and checks that every byte was written. A failed assertion
    // returns only from this helper; the calling test goes on.
    static void store(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // A missing or unreadable file yields a marker text rather than an empty array, so it cannot
    // pass for an expected empty file.
    static QByteArray contents(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
        return file.readAll();
    }

    // A package file outside the catalogue; its content does not matter to the catalogue.
    QString package(const QByteArray& bytes, const QString& name = QStringLiteral("firmware.zpk")) const {
        // mkpath also succeeds when the folder already exists, so a test can call this several
        // times.
        QDir(root.path()).mkpath(QStringLiteral("packages"));
        const QString path = root.filePath(QStringLiteral("packages/") + name);
        store(path, bytes);
        return path;
    }
    // Only the path is set; every other field keeps the ImageSet default, which the first test's
    // manifest spells out: KORVEX 700, hardware 3, control pod 1.78.3, Talvik hardware 1, Talvik
    // 2.4.0, block indices 0, 1 and 2.
    ImageSet setIn(const QString& packagePath) const {
        ImageSet set;
        set.filePath = packagePath;
        return set;
    }

    // Each call builds a new catalogue on the same folder. Opening again after an earlier
    // catalogue has been destroyed is a restart, because that destructor's save has already
    // written the manifest.
    std::unique_ptr<FilesystemFirmwareCatalog> open() const {
        return std::make_unique<FilesystemFirmwareCatalog>(QDir(catalogPath));
    }
    QStringList catalogEntries() const {
        // Hidden and system entries are listed too, so a stray temporary file left by a save shows
        // up. Name order puts any MD5 name before manifestName: a hex digit is never above 'f',
        // and after an 'f' the second hex digit is always below 'i'. The expected lists rely on
        // this order.
        return QDir(catalogPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                           QDir::Name);
    }
    QString copyPath(const QByteArray& bytes) const { return catalogPath + QLatin1Char('/') + md5Of(bytes); }

    QTemporaryDir root;
    QString catalogPath;
    QString manifestPath;
    // The explicit length of 21 keeps the embedded NUL and the two bytes after it, which a plain
    // char pointer would cut off. Repeated 5000 times this gives 105000 bytes.
    const QByteArray packageBytes = QByteArray("ZPK3 package bytes\0\x01\x02", 21).repeated(5000);
};

TEST_F(FilesystemFirmwareCatalogTest, OneAddKeepsAnIdenticalCopyAndTheManifest) {
    const QString path = package(packageBytes);
    auto catalog = open();
    EXPECT_TRUE(catalogEntries().isEmpty());  // nothing is written at construction

    test::LogCapture log;
    // The log holds the call name, the quoted package path and then the manager's two lines, in
    // that order.
    EXPECT_TRUE(catalog->addOrUpdateFirmware(setIn(path).file()));
    const QString md5 = md5Of(packageBytes);
    EXPECT_EQ(log.texts(), (QStringList{QStringLiteral("addOrUpdateFirmware"), QStringLiteral("\"%1\"").arg(path),
                                        QStringLiteral("added entry: KORVEX 700"),
                                        QStringLiteral("Updating catalogue entry for KORVEX 700 - Hw: 3, Sw: 1.78.3")}));
    // Exactly the copy and the manifest remain, so no temporary file is left in the folder.
    EXPECT_EQ(catalogEntries(), (QStringList{md5, manifestName}));
    EXPECT_EQ(contents(copyPath(packageBytes)), packageBytes);
    // QJsonDocument's indented output uses four spaces, keys in sorted order and a final newline,
    // so the comparison is byte for byte.
    EXPECT_EQ(contents(manifestPath), QStringLiteral(R"({
    "KORVEX 700": [
        {
            "compatibleControlPodHardwareVersion": 3,
            "controlPodVersion": "1.78.3",
            "cpuAppBlockIndex": 1,
            "cpuNetBlockIndex": 2,
            "firmwareMd5Checksum": "%1",
            "hcuBlockIndex": 0,
            "talvikHardwareVersion": 1,
            "talvikSoftwareVersion": "2.4.0"
        }
    ]
}
)").arg(md5).toUtf8());
}

TEST_F(FilesystemFirmwareCatalogTest, TheSamePackageTwiceKeepsOneCopyAndTheSameManifest) {
    const QString path = package(packageBytes);
    auto catalog = open();
    ASSERT_TRUE(catalog->addOrUpdateFirmware(setIn(path).file()));
    const QByteArray manifest = contents(manifestPath);
    test::LogCapture log;
    // Adding the same package a second time keeps one copy and the same manifest bytes. The
    // absence of warnings shows that the copy was not taken for a damaged one.
    EXPECT_TRUE(catalog->addOrUpdateFirmware(setIn(path).file()));
    EXPECT_EQ(catalogEntries(), (QStringList{md5Of(packageBytes), manifestName}));
    EXPECT_EQ(contents(manifestPath), manifest);
    EXPECT_EQ(log.count(QStringLiteral("Updating catalogue entry for KORVEX 700 - Hw: 3, Sw: 1.78.3")), 1);
    EXPECT_TRUE(log.texts(QtWarningMsg).isEmpty());
}

TEST_F(FilesystemFirmwareCatalogTest, AMissingPackageIsRefusedAndNothingIsSaved) {
    const QString path = root.filePath(QStringLiteral("packages/absent.zpk"));
    {
        auto catalog = open();
        test::LogCapture log;
        EXPECT_FALSE(catalog->addOrUpdateFirmware(setIn(path).file()));
        EXPECT_TRUE(log.contains(QStringLiteral("Cannot add non-existent file \"%1\" to catalog").arg(path)));
        EXPECT_TRUE(catalogEntries().isEmpty());
    }
    // only the final save at destruction writes the (empty) manifest
    EXPECT_EQ(catalogEntries(), QStringList{manifestName});
    // An empty object written in indented form is just braces on two lines.
    EXPECT_EQ(contents(manifestPath), QByteArray("{\n}\n"));
}

TEST_F(FilesystemFirmwareCatalogTest, ImageSetsAreFoundAgainAfterARestart) {
    ImageSet set = setIn(package(packageBytes));
    set.talvikHardwareVersion = 2;
    // The temporary catalogue is destroyed at the end of this statement, so the manifest is on
    // disk before the next open.
    open()->addOrUpdateFirmware(set.file());

    auto catalog = open();
    const auto found = catalog->findFirmware(detector(3, 2));
    ASSERT_EQ(found.size(), 1u);
    // The entry points at the catalogue's own copy, not at the package under packages/.
    EXPECT_EQ(found[0]->filePath(), copyPath(packageBytes));
    EXPECT_EQ(found[0]->componentVersions(),
              (ComponentVersionMap{{ComponentKey::ControlPod, Version(1, 78, 3)}, {ComponentKey::Talvik, Version(2, 4, 0)}}));
    // A different Talvik hardware version or detector type finds nothing, so both fields take part
    // in the match.
    EXPECT_TRUE(catalog->findFirmware(detector(3, 1)).empty());
    EXPECT_TRUE(catalog->findFirmware(detector(3, 2, DetectorType::OSTREL2_MODEL_2)).empty());
}

TEST_F(FilesystemFirmwareCatalogTest, ACopyDeletedByHandDropsItsEntriesAfterARestart) {
    const QByteArray otherBytes = QByteArray("another package");
    ImageSet first = setIn(package(packageBytes));
    ImageSet firstOtherHardware = first;
    firstOtherHardware.talvikHardwareVersion = 2;
    ImageSet second = setIn(package(otherBytes, QStringLiteral("other.zpk")));
    second.controlPodVersion = Version(1, 79, 0);
    {
        auto catalog = open();
        ASSERT_TRUE(catalog->addOrUpdateFirmware(first.file()));
        // This set has the same bytes as the first one, so it adds a second entry that shares the
        // first copy.
        ASSERT_TRUE(catalog->addOrUpdateFirmware(firstOtherHardware.file()));
        ASSERT_TRUE(catalog->addOrUpdateFirmware(second.file()));
    }
    ASSERT_TRUE(QFile::remove(copyPath(packageBytes)));

    test::LogCapture log;
    auto catalog = open();
    const int dropped = droppedEntries(log);
    // Removing the one shared copy drops both entries that name it, hence 2.
    EXPECT_EQ(dropped, 2);
    const auto found = catalog->findFirmware(detector(3, 0));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->filePath(), copyPath(otherBytes));

    // Destroying the catalogue runs the save, so the manifest read next reflects the entries
    // dropped on load.
    catalog.reset();
    const QJsonObject manifest = QJsonDocument::fromJson(contents(manifestPath)).object();
    const QJsonArray entries = manifest.value(QStringLiteral("KORVEX 700")).toArray();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.at(0).toObject().value(QStringLiteral("firmwareMd5Checksum")).toString(), md5Of(otherBytes));
}

// A manifest checksum names a file only in the form of a copy name, and only
// a regular file of that name in the folder counts as the copy.
TEST_F(FilesystemFirmwareCatalogTest, EntriesThatNameNoCopyInTheFolderAreDroppedOnLoad) {
    ASSERT_TRUE(QDir().mkpath(catalogPath));
    const QString valid = md5Of(packageBytes);
    store(catalogPath + QLatin1Char('/') + valid, packageBytes);
    // The uppercase form of a real copy's checksum is stored as a regular file, yet its entry is
    // still dropped, because only the lowercase form counts as a copy name.
    const QString upperCase = md5Of("upper").toUpper();
    store(catalogPath + QLatin1Char('/') + upperCase, "upper");
    // This file sits in data/, outside the catalogue folder. The "../outside" entry, the absolute
    // path and the symbolic link below all try to reach it.
    store(root.filePath(QStringLiteral("data/outside")), "outside");
    const QString directory = md5Of("directory");
    ASSERT_TRUE(QDir(catalogPath).mkdir(directory));
    const QString link = md5Of("link");
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("data/outside")), catalogPath + QLatin1Char('/') + link));

    // Builds a default entry through the manager's toJson and then replaces or removes its
    // checksum, so each entry differs from a good one only in that field.
    auto entry = [](const QJsonValue& checksum) {
        QJsonObject object = HcuAndTalvikCatalogManager().toJson(ImageSet().file(), QString());
        if (checksum.isUndefined()) {
            object.remove(QStringLiteral("firmwareMd5Checksum"));
        } else {
            object.insert(QStringLiteral("firmwareMd5Checksum"), checksum);
        }
        return object;
    };
    const QJsonArray entries{
        entry(QStringLiteral("../outside")),
        entry(root.filePath(QStringLiteral("data/outside"))),
        entry(upperCase),
        entry(QJsonValue::Undefined),
        entry(QString()),
        entry(QStringLiteral(".")),
        entry(42),
        entry(directory),
        entry(link),
        entry(md5Of("never stored")),
        QStringLiteral("not an object"),
        entry(valid),
    };
    store(manifestPath, QJsonDocument(QJsonObject{{QStringLiteral("KORVEX 700"), entries},
                                                  {QStringLiteral("KORVEX 900"), QStringLiteral("not a list")}})
                            .toJson());

    test::LogCapture log;
    auto catalog = open();
    const int dropped = droppedEntries(log);
    // Every item except the last logs one line, the string that is not an object among them: 12
    // items give 11 dropped.
    EXPECT_EQ(dropped, entries.size() - 1);
    const auto found = catalog->findFirmware(detector(3, 1));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->filePath(), catalogPath + QLatin1Char('/') + valid);

    catalog.reset();
    const QJsonObject saved = QJsonDocument::fromJson(contents(manifestPath)).object();
    // The saved manifest keeps only the good entry, and the product whose value was not a list is
    // saved as an empty array.
    EXPECT_EQ(saved, (QJsonObject{{QStringLiteral("KORVEX 700"), QJsonArray{entries.last()}},
                                  {QStringLiteral("KORVEX 900"), QJsonArray()}}));
}

// A FIFO in place of the manifest or offered as a package would block an
// open for reading, on the GUI thread for ever. Both are refused without
// being opened; the FIFO manifest is moved aside like any unusable manifest.
// The watchdog ends the child should a call block.
TEST_F(FilesystemFirmwareCatalogTest, FifosAreRefusedWithoutBeingOpened) {
    ASSERT_TRUE(QDir().mkpath(catalogPath));
    ASSERT_TRUE(test::makeFifo(manifestPath));
    // The helper makes the packages folder and gives the path; the file is then replaced by a FIFO
    // of the same name.
    const QString fifoPackage = package("", QStringLiteral("pipe.zpk"));
    ASSERT_TRUE(QFile::remove(fifoPackage));
    ASSERT_TRUE(test::makeFifo(fifoPackage));
    const QString goodPackage = package(packageBytes);

    // what follows would block on the FIFO had the child failed
    ASSERT_TRUE(test::inWatchedChildProcess(std::chrono::seconds(30), [&] {
        test::LogCapture log;
        auto catalog = open();
        const bool fifoRefused = !catalog->addOrUpdateFirmware(setIn(fifoPackage).file());
        const bool added = catalog->addOrUpdateFirmware(setIn(goodPackage).file());
        // The warnings come in this order: the FIFO manifest at load, the refused FIFO package,
        // then the backup made when the good add first saves.
        return fifoRefused && added && catalog->findFirmware(detector(3, 0)).size() == 1 &&
               log.texts(QtWarningMsg) ==
                   QStringList{QStringLiteral("Firmware catalog manifest \"%1\" is not a regular file, the catalog "
                                              "starts empty")
                                   .arg(manifestPath),
                               QStringLiteral("Cannot add \"%1\" to catalog, it is not a regular file").arg(fifoPackage),
                               QStringLiteral("Unreadable firmware catalog manifest kept as \"%1.bak\"").arg(manifestPath)};
    }));
    EXPECT_TRUE(QFileInfo(manifestPath).isFile());
    EXPECT_TRUE(QFileInfo::exists(manifestPath + QStringLiteral(".bak")));
    // The FIFO was moved aside under the .bak name, so that name exists but is not a regular file,
    // while the manifest is now a regular file.
    EXPECT_FALSE(QFileInfo(manifestPath + QStringLiteral(".bak")).isFile());
    EXPECT_EQ(open()->findFirmware(detector(3, 0)).size(), 1u);
}

// Counts the "No file for" lines without keeping a million of them.
class DroppedEntryCounter {
public:
    // count_ is reset on each construction. It is static because the handler is a plain function
    // pointer with no object to reach.
    DroppedEntryCounter() : previous_(qInstallMessageHandler(&DroppedEntryCounter::handler)) { count_ = 0; }
    // Puts the earlier handler back. While this counter is installed, messages are counted and not
    // passed on, so a million lines cost no memory.
    ~DroppedEntryCounter() { qInstallMessageHandler(previous_); }
    static long count() { return count_; }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.startsWith(QLatin1String("No file for"))) ++count_;
    }
    static long count_;
    QtMessageHandler previous_;
};
long DroppedEntryCounter::count_ = 0;

// 10 MB of entries without a copy, then one with its copy: loading drops the
// first in one pass (removing them one at a time moves the rest of the array
// each time and takes many minutes) and keeps the last. The watchdog only
// guards against such a hang; it measures nothing.
TEST_F(FilesystemFirmwareCatalogTest, AHugeManifestOfEntriesWithoutCopiesLoads) {
    ASSERT_TRUE(QDir().mkpath(catalogPath));
    store(copyPath(packageBytes), packageBytes);
    QJsonObject kept = HcuAndTalvikCatalogManager().toJson(ImageSet().file(), md5Of(packageBytes));
    // Each orphan takes 9 bytes, so 10 MiB gives 10485760 / 9 = 1165084 entries that name no copy.
    const QByteArray orphan = R"({"n":0},)";
    const long orphans = 10 * 1024 * 1024 / orphan.size();
    QByteArray manifest = R"({"KORVEX 700":[)";
    // Reserving space up front keeps the million appends from growing the array again and again.
    manifest.reserve(int(orphans * orphan.size()) + 1000);
    for (long index = 0; index < orphans; ++index) manifest += orphan;
    // The kept entry goes last, with no comma after it, so the array is valid JSON.
    manifest += QJsonDocument(kept).toJson(QJsonDocument::Compact) + "]}";
    store(manifestPath, manifest);

    EXPECT_TRUE(test::inWatchedChildProcess(std::chrono::seconds(120), [&] {
        DroppedEntryCounter counter;
        auto catalog = open();
        // The count must equal orphans exactly: each entry without a copy is reported once, and
        // the one with its copy still matches.
        return DroppedEntryCounter::count() == orphans && catalog->findFirmware(detector(3, 1)).size() == 1;
    }));
}

TEST_F(FilesystemFirmwareCatalogTest, AManifestThatCannotBeUsedLoadsEmptyAndIsKeptOnce) {
    // Two of the cases are valid JSON whose top level is not an object, one is not JSON at all and
    // one is cut short; all of them must load as an empty catalogue.
    struct Case {
        const char* name;
        QByteArray manifest;
    } cases[] = {
        {"top-level array", R"([{"KORVEX 700": []}])"},
        {"not JSON", "firmware catalog, version 2"},
        {"cut short", R"({"KORVEX 700": [{"controlPodVersion": "1.7)"},
        {"a JSON string", R"("KORVEX 700")"},
    };
    const QString backup = manifestPath + QStringLiteral(".bak");
    for (const auto& c : cases) {
        // Each case starts from an empty folder, so neither a backup nor a manifest from the
        // previous case is left over.
        QDir(catalogPath).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(catalogPath));
        store(manifestPath, c.manifest);
        store(copyPath(packageBytes), packageBytes);
        {
            auto catalog = open();
            EXPECT_TRUE(catalog->findFirmware(detector(3, 0)).empty()) << c.name;
            EXPECT_EQ(contents(manifestPath), c.manifest) << c.name;  // untouched until the first save
            EXPECT_TRUE(catalog->addOrUpdateFirmware(setIn(package(packageBytes)).file())) << c.name;
            // The first save moves the unusable manifest aside with its bytes unchanged before the
            // new manifest is written.
            EXPECT_EQ(contents(backup), c.manifest) << c.name;
            EXPECT_EQ(catalog->findFirmware(detector(3, 0)).size(), 1u) << c.name;
        }
        // the destructor's save and a later run keep the one backup as it is
        open().reset();
        // One backup, and no second numbered backup, after the destructor's save and another open.
        EXPECT_EQ(catalogEntries(), (QStringList{md5Of(packageBytes), manifestName, manifestName + QStringLiteral(".bak")}))
            << c.name;
        EXPECT_EQ(contents(backup), c.manifest) << c.name;
    }
}

TEST_F(FilesystemFirmwareCatalogTest, AnEarlierBackupIsNeverOverwritten) {
    ASSERT_TRUE(QDir().mkpath(catalogPath));
    store(manifestPath + QStringLiteral(".bak"), "earlier");
    store(manifestPath, "later");
    // The open and immediate reset load the manifest, find it unusable and save on destruction,
    // which needs a backup name.
    open().reset();
    EXPECT_EQ(contents(manifestPath + QStringLiteral(".bak")), QByteArray("earlier"));
    // The existing .bak is taken, so the backup goes to the next numbered name.
    EXPECT_EQ(contents(manifestPath + QStringLiteral(".1.bak")), QByteArray("later"));
    EXPECT_EQ(contents(manifestPath), QByteArray("{\n}\n"));
}

TEST_F(FilesystemFirmwareCatalogTest, ACopyThatDiffersFromThePackageIsReplaced) {
    QByteArray flipped = packageBytes;
    // XOR with 0x40 always changes the byte, so the copy keeps its size but differs in content.
    flipped[1000] = static_cast<char>(flipped[1000] ^ 0x40);
    struct Case {
        const char* name;
        QByteArray copy;
    } cases[] = {
        {"cut short", packageBytes.left(4096)},
        {"same size, one byte differs", flipped},
        {"empty", QByteArray()},
        {"longer", packageBytes + "tail"},
    };
    const QString path = package(packageBytes);
    for (const auto& c : cases) {
        QDir(catalogPath).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(catalogPath));
        // A copy with the package's MD5 name but other content is placed there before the
        // catalogue is opened.
        store(copyPath(packageBytes), c.copy);
        auto catalog = open();
        test::LogCapture log;
        EXPECT_TRUE(catalog->addOrUpdateFirmware(setIn(path).file())) << c.name;
        EXPECT_EQ(contents(copyPath(packageBytes)), packageBytes) << c.name;
        EXPECT_EQ(catalogEntries(), (QStringList{md5Of(packageBytes), manifestName})) << c.name;
        // Exactly one warning for each case, the replacement. The copy's name alone does not make
        // the add trust it.
        EXPECT_EQ(log.texts(QtWarningMsg),
                  QStringList{QStringLiteral("Replacing damaged catalog copy \"%1\"").arg(copyPath(packageBytes))})
            << c.name;
    }
}

// A copy is compared with its package once per run: the first add of the
// run replaces a damaged copy; later adds of the run take the copy as
// verified (a copy damaged in between waits for the next run, whose first
// add replaces it).
TEST_F(FilesystemFirmwareCatalogTest, ACopyIsVerifiedOncePerRun) {
    const QByteArray damaged = packageBytes.left(100);
    ASSERT_TRUE(QDir().mkpath(catalogPath));
    store(copyPath(packageBytes), damaged);
    ImageSet first = setIn(package(packageBytes));
    ImageSet second = first;
    second.talvikHardwareVersion = 2;
    // Same bytes at another path, so this set shares the copy verified earlier in this run.
    ImageSet sameBytesElsewhere = setIn(package(packageBytes, QStringLiteral("again.zpk")));
    sameBytesElsewhere.talvikHardwareVersion = 3;
    const QString replacing = QStringLiteral("Replacing damaged catalog copy \"%1\"").arg(copyPath(packageBytes));
    {
        auto catalog = open();
        test::LogCapture log;
        EXPECT_TRUE(catalog->addOrUpdateFirmware(first.file()));
        EXPECT_TRUE(catalog->addOrUpdateFirmware(second.file()));
        EXPECT_EQ(log.texts(QtWarningMsg), QStringList{replacing});
        EXPECT_EQ(contents(copyPath(packageBytes)), packageBytes);

        store(copyPath(packageBytes), damaged);
        // The copy was damaged again after being verified, yet this add neither replaces it nor
        // warns, and still records the entry.
        EXPECT_TRUE(catalog->addOrUpdateFirmware(sameBytesElsewhere.file()));
        EXPECT_EQ(log.texts(QtWarningMsg), QStringList{replacing});
        EXPECT_EQ(catalog->findFirmware(detector(3, 3)).size(), 1u);
    }
    auto catalog = open();
    test::LogCapture log;
    EXPECT_TRUE(catalog->addOrUpdateFirmware(first.file()));
    // A new catalogue is a new run, so its first add compares the copy again and replaces it.
    EXPECT_EQ(log.texts(QtWarningMsg), QStringList{replacing});
    EXPECT_EQ(contents(copyPath(packageBytes)), packageBytes);
}

// A restart finds a package's copy among the copies of its size byte for
// byte, without hashing it again: two packages of one size, added again in
// the other order, each keep naming their own copy.
TEST_F(FilesystemFirmwareCatalogTest, ARestartFindsEachPackagesOwnCopyAmongCopiesOfItsSize) {
    QByteArray otherBytes = packageBytes;
    // Same size as packageBytes and one differing byte, so telling the copies apart needs a full
    // comparison, not the size.
    otherBytes[500] = static_cast<char>(otherBytes[500] ^ 0x01);
    ImageSet first = setIn(package(packageBytes));
    ImageSet second = setIn(package(otherBytes, QStringLiteral("other.zpk")));
    second.controlPodVersion = Version(1, 79, 0);
    {
        auto catalog = open();
        ASSERT_TRUE(catalog->addOrUpdateFirmware(first.file()));
        ASSERT_TRUE(catalog->addOrUpdateFirmware(second.file()));
    }
    const QByteArray manifest = contents(manifestPath);
    const auto checksumOf = [&](const char* version) {
        const QJsonObject entries = QJsonDocument::fromJson(contents(manifestPath)).object();
        for (const QJsonValue& entry : entries.value("KORVEX 700").toArray()) {
            if (entry.toObject().value("controlPodVersion").toString() == QLatin1String(version)) {
                return entry.toObject().value("firmwareMd5Checksum").toString();
            }
        }
        return QString();
    };
    ASSERT_EQ(checksumOf("1.78.3"), md5Of(packageBytes));
    ASSERT_EQ(checksumOf("1.79.0"), md5Of(otherBytes));

    auto catalog = open();
    test::LogCapture log;
    EXPECT_TRUE(catalog->addOrUpdateFirmware(second.file()));
    EXPECT_TRUE(catalog->addOrUpdateFirmware(first.file()));
    // Adding both again in the other order leaves the manifest bytes as saved and each checksum on
    // its own version.
    EXPECT_EQ(contents(manifestPath), manifest);
    EXPECT_EQ(checksumOf("1.78.3"), md5Of(packageBytes));
    EXPECT_EQ(checksumOf("1.79.0"), md5Of(otherBytes));
    QStringList expected{md5Of(packageBytes), md5Of(otherBytes), manifestName};
    expected.sort();
    QStringList entries = catalogEntries();
    entries.sort();
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(contents(copyPath(packageBytes)), packageBytes);
    EXPECT_EQ(contents(copyPath(otherBytes)), otherBytes);
    // No warning, so neither copy was taken for damaged when checked against the package of its
    // own size.
    EXPECT_TRUE(log.texts(QtWarningMsg).isEmpty());
}

// A package path added before in the run is hashed again once its file has
// changed, so the entry names the copy of what the file holds now.
TEST_F(FilesystemFirmwareCatalogTest, APackageThatChangedDuringTheRunIsHashedAgain) {
    const QString path = package(packageBytes);
    auto catalog = open();
    ASSERT_TRUE(catalog->addOrUpdateFirmware(setIn(path).file()));
    const QByteArray newer = packageBytes + "and a newer tail";
    store(path, newer);
    ImageSet set = setIn(path);
    set.controlPodVersion = Version(1, 79, 0);
    ASSERT_TRUE(catalog->addOrUpdateFirmware(set.file()));
    // The changed file got a copy under its new checksum, and the listing below shows that the old
    // copy stays too.
    EXPECT_EQ(contents(copyPath(newer)), newer);
    QStringList expected{md5Of(packageBytes), md5Of(newer), manifestName};
    expected.sort();
    QStringList entries = catalogEntries();
    entries.sort();
    EXPECT_EQ(entries, expected);
}

// Every start adds the same packages again. When that changes nothing the
// manifest file is left as it is (here written compactly by another hand),
// and only a change rewrites it.
TEST_F(FilesystemFirmwareCatalogTest, AnUnchangedManifestIsNotWrittenAgain) {
    const QString path = package(packageBytes);
    // The temporary catalogue saves on destruction, so a manifest exists to be rewritten in
    // compact form.
    open()->addOrUpdateFirmware(setIn(path).file());
    const QByteArray compact =
        QJsonDocument::fromJson(contents(manifestPath)).toJson(QJsonDocument::Compact);
    store(manifestPath, compact);

    open()->addOrUpdateFirmware(setIn(path).file());
    // Adding the same set again changes nothing, so the compact bytes are left alone.
    EXPECT_EQ(contents(manifestPath), compact);

    ImageSet other = setIn(path);
    other.controlPodVersion = Version(1, 79, 0);
    open()->addOrUpdateFirmware(other.file());
    // A new control-pod version adds a second entry, so the manifest is written again in the
    // catalogue's own form.
    EXPECT_NE(contents(manifestPath), compact);
    EXPECT_EQ(QJsonDocument::fromJson(contents(manifestPath)).object().value(QStringLiteral("KORVEX 700")).toArray().size(),
              2);
}

TEST_F(FilesystemFirmwareCatalogTest, ARefusedImageSetLeavesTheCopyButSavesNothing) {
    ImageSet set = setIn(package(packageBytes));
    set.cpuNetBlockIndex = -1;
    auto catalog = open();
    test::LogCapture log;
    // A negative block index is refused by the manager after the copy has already been made.
    EXPECT_FALSE(catalog->addOrUpdateFirmware(set.file()));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to update firmware entry: unreasonable block indices")));
    // Only the copy is present: the refused add writes no manifest, and this catalogue is still
    // alive, so its destructor's save has not run yet.
    EXPECT_EQ(catalogEntries(), QStringList{md5Of(packageBytes)});
}

TEST_F(FilesystemFirmwareCatalogTest, AKindNoManagerRecordsIsStillCopied) {
    const TalvikFirmwareCatalogFile talvikOnly(1, 2, 16, Version(2, 4, 0), 7, 1, package(packageBytes));
    auto catalog = open();
    EXPECT_TRUE(catalog->addOrUpdateFirmware(talvikOnly));
    EXPECT_EQ(catalogEntries(), (QStringList{md5Of(packageBytes), manifestName}));
    // The Talvik-only file is copied, but the manifest is saved as an empty object with no entry
    // for it.
    EXPECT_EQ(contents(manifestPath), QByteArray("{\n}\n"));
}

TEST_F(FilesystemFirmwareCatalogTest, AFolderThatCannotBeMadeGivesAnEmptyCatalogue) {
    // A regular file where the data folder should be makes creating the catalogue folder fail.
    store(root.filePath(QStringLiteral("data")), "a file where the folder should be");
    test::LogCapture log;
    {
        auto catalog = open();
        EXPECT_TRUE(log.contains(QStringLiteral("Failed to create firmware catalog at \"%1\"").arg(catalogPath)));
        const QString path = package(packageBytes);
        EXPECT_FALSE(catalog->addOrUpdateFirmware(setIn(path).file()));
        const QStringList warnings = log.texts(QtWarningMsg);
        // Two warnings: the failed folder creation at construction and the failed copy.
        ASSERT_EQ(warnings.size(), 2);
        EXPECT_TRUE(warnings.last().startsWith(
            QStringLiteral("Failed to copy \"%1\" to \"%2\" - \"").arg(path, copyPath(packageBytes))));
        // The copy warning ends with the quoted error text from the failed copy, which must name a
        // real reason.
        EXPECT_FALSE(warnings.last().contains(QStringLiteral("Unknown error")));
    }
    // After destruction the save's failure is the last debug message; 36 characters is the length
    // of its prefix.
    EXPECT_EQ(log.texts(QtDebugMsg).last().left(36), QStringLiteral("Failed to open manifest for saving: "));
}

// A disk that fills up while the package is copied (a file-size limit in a
// child process stands in for it): the warning says why, the add fails and
// no copy is left.
TEST_F(FilesystemFirmwareCatalogTest, AFailedCopySaysWhy) {
    const QString path = package(packageBytes);
    EXPECT_TRUE(test::inChildProcess([&] {
        // A limit of half the package, 52500 bytes, lets the copy start and then fail partway. If
        // the limit cannot be set, the child reports failure.
        if (!test::limitFileSize(packageBytes.size() / 2)) return false;
        test::LogCapture log;
        auto catalog = open();
        const bool refused = !catalog->addOrUpdateFirmware(setIn(path).file());
        return refused &&
               log.texts(QtWarningMsg) ==
                   QStringList{QStringLiteral("Failed to copy \"%1\" to \"%2\" - \"File too large\"")
                                   .arg(path, copyPath(packageBytes))};
    }));
    // Checked from the parent: the partly written copy was removed.
    EXPECT_FALSE(QFileInfo::exists(copyPath(packageBytes)));
}

// A disk that fills up while the manifest is written (a file-size limit in a
// child process stands in for it): the previous manifest stays whole and the
// add reports failure.
TEST_F(FilesystemFirmwareCatalogTest, AFailedManifestWriteLeavesThePreviousManifestWhole) {
    const QByteArray small = "tiny package";
    ImageSet first = setIn(package(small));
    open()->addOrUpdateFirmware(first.file());
    const QByteArray previous = contents(manifestPath);

    ImageSet second = first;
    second.controlPodVersion = Version(1, 79, 0);
    EXPECT_TRUE(test::inChildProcess([&] {
        // The limit leaves room for the old manifest but not for one that has a second entry, so
        // writing the new manifest fails.
        if (!test::limitFileSize(previous.size() + 100)) return false;
        test::LogCapture log;
        auto catalog = open();
        const bool added = catalog->addOrUpdateFirmware(second.file());
        // The add's own save and this explicit save each log one warning; the destructor's save
        // runs only after the result has been computed.
        const bool destroyedSaveFailed = !catalog->saveManifest();
        return !added && destroyedSaveFailed &&
               log.texts(QtWarningMsg) == QStringList{QStringLiteral("Failed to write manifest"),
                                                      QStringLiteral("Failed to write manifest")};
    }));
    // The failed writes left the earlier manifest whole.
    EXPECT_EQ(contents(manifestPath), previous);
    // The folder holds only the earlier copy and the manifest, with no temporary manifest left
    // behind.
    EXPECT_EQ(catalogEntries(), (QStringList{md5Of(small), manifestName}));
}

}  // namespace
}  // namespace kelo
