/*
 * Tests readDetectorRecord, writeDetectorRecord and writeDetectorModulesRecord, which keep a JSON
 * array of detector records in one file. Each test puts raw bytes in a fresh temporary folder,
 * calls a function, then compares the exact file bytes, the folder's entries and the captured log
 * lines. Reading returns the type of the first object whose string serialNumber equals the one
 * asked for. The writers rewrite the whole array indented with sorted members, replacing one
 * record or appending one. Missing, unreadable, oversized, FIFO and malformed files are covered;
 * unreadable, FIFO and size-limited cases run in child processes, so permission drops, blocking
 * calls and limits stay out of the test process.
 */
#include "kelo/services/DetectorRecordFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include "fixtures/ChildProcess.h"
#include "fixtures/Fifo.h"
#include "fixtures/LogCapture.h"
#include "vesk/StateFile.h"

namespace kelo {
namespace {

// The exact bytes a write of one record produces: four-space indentation, members in alphabetical
// order and a trailing newline, so tests can compare against it byte for byte.
const QByteArray oneRecord = R"([
    {
        "detectorType": "korvex900",
        "serialNumber": "A1",
        "userVerificationCode": "12"
    }
]
)";

// The same record as another program might have written it: compact, other member order.
const QByteArray oneRecordCompact =
    R"([{"serialNumber":"A1","userVerificationCode":"12","detectorType":"korvex900"}])";

// Each test gets its own QTemporaryDir, removed with its contents when the fixture goes, and path
// names a record file inside it that does not exist until store or a writer makes it.
class DetectorRecordFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Failing here ends the test before path is set, so no test runs against an empty path.
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("korvex2_index.json"));
    }

    // Writes the bytes verbatim, zero bytes included; WriteOnly truncates, so each call replaces
    // earlier content.
    void store(const QByteArray& bytes) const { store(path, bytes); }
    // The overload taking a name lets tests place backup files next to the record file. An ASSERT
    // in a void helper only returns from the helper, so the calling test still goes on.
    static void store(const QString& name, const QByteArray& bytes) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray contents() const { return contents(path); }
    static QByteArray contents(const QString& name) {
        QFile file(name);
        // An unreadable file yields a marker rather than empty bytes, so it can never pass for an
        // expected empty or short file.
        if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
        return file.readAll();
    }

    // Hidden files are listed too, so a leftover temporary file or an unexpected backup from a
    // rewrite shows up and fails the check.
    QStringList folderEntries() const {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // The file stays where it is but this process may no longer read it. The
    // tests may run as root, who reads anything, so the body then runs in a
    // child process as an unprivileged user.
    bool withFileUnreadable(const std::function<bool()>& body) const {
        // The folder is opened to all users so that the unprivileged child can still reach the
        // file by path; only the file's own permissions keep it from being read.
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                 QFileDevice::WriteOther | QFileDevice::ExeOther);
        // With write permission for the owner alone, neither the owner nor any other user has read
        // access. The parent keeps these permissions afterwards, so a test that reads the file
        // later must restore them.
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        // The body's boolean comes back from the child, which is why the body checks its result
        // and log itself and returns their conjunction.
        return test::inChildProcess([&] {
            // The group is dropped before the user, since after setuid the process may no longer
            // change its group; a failed drop returns false so the test cannot pass while still
            // running as root.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return false;
            return body();
        });
    }

    QTemporaryDir folder;
    QString path;
};

TEST_F(DetectorRecordFileTest, ReadFindsTheFirstRecordWithExactlyThatSerialNumber) {
    const QString invalid = QStringLiteral("Invalid record file format");
    // Logged lines are per case. A non-object element logs one line each, so two skipped elements
    // give two lines while the record after them is still found.
    struct Case {
        const char* name;
        QByteArray file;
        QString serialNumber;
        QString expected;
        QStringList log;
    } cases[] = {
        {"exact match", oneRecord, "A1", "korvex900", {}},
        {"compact form, other member order", oneRecordCompact, "A1", "korvex900", {}},
        {"serial number differs in case", oneRecord, "a1", "", {}},
        {"unknown serial number", oneRecord, "B2", "", {}},
        {"number serial never matches",
         R"([{"serialNumber": 12, "detectorType": "korvex700", "userVerificationCode": "1"}])", "12",
         "", {}},
        {"first of two records counts",
         R"([{"serialNumber": "A1", "detectorType": "korvex700"},
             {"serialNumber": "A1", "detectorType": "korvex900"}])",
         "A1", "korvex700", {}},
        {"bytes after a zero byte are ignored", oneRecordCompact + QByteArray("\0{\"broken", 9),
         "A1", "korvex900", {}},
        {"record without a type", R"([{"serialNumber": "A1"}])", "A1", "", {}},
        {"elements that are not objects are skipped",
         R"([7, "A1", {"serialNumber": "A1", "detectorType": "korvex900"}])", "A1", "korvex900",
         {invalid, invalid}},
        {"top level is an object", R"({"serialNumber": "A1", "detectorType": "korvex900"})", "A1",
         "", {invalid}},
        {"not JSON", R"([{"serialNumber": "A1",)", "A1", "", {invalid}},
        {"empty file", "", "A1", "", {invalid}},
    };
    // Each case overwrites the same file and opens its own capture, so nothing from an earlier
    // case reaches the next one's expectations.
    for (const auto& c : cases) {
        store(c.file);
        test::LogCapture log;
        EXPECT_EQ(readDetectorRecord(path, c.serialNumber), c.expected) << c.name;
        EXPECT_EQ(log.texts(), c.log) << c.name;
    }
}

// A missing file gives an empty type and one log line naming the path in quotes.
TEST_F(DetectorRecordFileTest, ReadOfAMissingFileSaysSo) {
    test::LogCapture log;
    EXPECT_EQ(readDetectorRecord(path, QStringLiteral("A1")), QString());
    EXPECT_EQ(log.texts(), QStringList{QStringLiteral("File \"%1\" does not exist").arg(path)});
}

TEST_F(DetectorRecordFileTest, ReadOfAnUnreadableFileSaysSo) {
    store(oneRecord);
    EXPECT_TRUE(withFileUnreadable([&] {
        test::LogCapture log;
        return readDetectorRecord(path, QStringLiteral("A1")).isEmpty() &&
               log.texts() == QStringList{QStringLiteral("No read access to file ") + path};
    }));
}

// Writing to a missing file creates it in exactly the oneRecord form and leaves no other file
// behind.
TEST_F(DetectorRecordFileTest, WriteCreatesTheFileInItsExactForm) {
    writeDetectorRecord(path, QStringLiteral("A1"), QStringLiteral("12"), QStringLiteral("korvex900"));
    EXPECT_EQ(contents(), oneRecord);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("korvex2_index.json")});
}

TEST_F(DetectorRecordFileTest, WriteReplacesTheRecordOfASerialNumberAndKeepsItsOtherMembers) {
    // The extra member "note" must survive the rewrite, while type and code are replaced, and the
    // output comes back sorted and indented.
    store(R"([{"serialNumber": "A1", "detectorType": "korvex900", "userVerificationCode": "12", "note": "kept"}])");
    writeDetectorRecord(path, QStringLiteral("A1"), QStringLiteral("345"),
                        QStringLiteral("speculativeKorvex700"));
    EXPECT_EQ(contents(), QByteArray(R"([
    {
        "detectorType": "speculativeKorvex700",
        "note": "kept",
        "serialNumber": "A1",
        "userVerificationCode": "345"
    }
]
)"));
}

TEST_F(DetectorRecordFileTest, WriteAppendsARecordForANewSerialNumber) {
    // A compact file is rewritten in the indented form, with the new record after the existing
    // one.
    store(oneRecordCompact);
    writeDetectorRecord(path, QStringLiteral("B2"), QStringLiteral("100000"),
                        QStringLiteral("korvex_bluetooth"));
    EXPECT_EQ(contents(), QByteArray(R"([
    {
        "detectorType": "korvex900",
        "serialNumber": "A1",
        "userVerificationCode": "12"
    },
    {
        "detectorType": "korvex_bluetooth",
        "serialNumber": "B2",
        "userVerificationCode": "100000"
    }
]
)"));
}

// Every case writes code "7" and type "korvex700", so the expected bytes show exactly which record
// changed or was added.
TEST_F(DetectorRecordFileTest, WriteMatchesSerialNumbersExactly) {
    struct Case {
        const char* name;
        QByteArray file;
        QString serialNumber;
        QByteArray expected;
    } cases[] = {
        {"case differs: a second record", oneRecordCompact, "a1", R"([
    {
        "detectorType": "korvex900",
        "serialNumber": "A1",
        "userVerificationCode": "12"
    },
    {
        "detectorType": "korvex700",
        "serialNumber": "a1",
        "userVerificationCode": "7"
    }
]
)"},
        {"a number is never the serial number", R"([{"serialNumber": 12}])", "12", R"([
    {
        "serialNumber": 12
    },
    {
        "detectorType": "korvex700",
        "serialNumber": "12",
        "userVerificationCode": "7"
    }
]
)"},
        {"elements that are not objects stay", R"([7, {"serialNumber": "12"}])", "12", R"([
    7,
    {
        "detectorType": "korvex700",
        "serialNumber": "12",
        "userVerificationCode": "7"
    }
]
)"},
        {"only the first of two records changes",
         R"([{"serialNumber": "12"}, {"serialNumber": "12", "detectorType": "x"}])", "12", R"([
    {
        "detectorType": "korvex700",
        "serialNumber": "12",
        "userVerificationCode": "7"
    },
    {
        "detectorType": "x",
        "serialNumber": "12"
    }
]
)"},
        {"bytes after a zero byte are dropped", oneRecordCompact + QByteArray("\0junk", 5), "A1",
         R"([
    {
        "detectorType": "korvex700",
        "serialNumber": "A1",
        "userVerificationCode": "7"
    }
]
)"},
    };
    // The folder check after each case shows that matching rules never add a backup or temporary
    // file.
    for (const auto& c : cases) {
        store(c.file);
        writeDetectorRecord(path, c.serialNumber, QStringLiteral("7"), QStringLiteral("korvex700"));
        EXPECT_EQ(contents(), c.expected) << c.name;
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("korvex2_index.json")}) << c.name;
    }
}

// Both writers refuse a file they cannot read, each logging the same line, rather than replacing
// it with their own record alone.
TEST_F(DetectorRecordFileTest, WriteLeavesAFileItCannotReadAsItWas) {
    store(oneRecord);
    EXPECT_TRUE(withFileUnreadable([&] {
        test::LogCapture log;
        writeDetectorRecord(path, QStringLiteral("B2"), QStringLiteral("7"), QStringLiteral("korvex700"));
        writeDetectorModulesRecord(path, QStringLiteral("korvex700"), {ModuleIdentityRecord{}});
        const QString expected =
            QStringLiteral("Record file \"%1\" cannot be read, left unchanged").arg(path);
        return log.texts() == QStringList{expected, expected};
    }));
    // The child only lost access; the parent restores read permission here so that contents can
    // compare the untouched bytes.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(contents(), oneRecord);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("korvex2_index.json")});
}

// A record file too large to be read whole is unreadable, not empty: a
// write would otherwise replace it with a file of the new record alone. The
// file is sparse: it takes next to no space.
TEST_F(DetectorRecordFileTest, WriteLeavesAFileTooLargeToBeReadAsItWas) {
    // The record is stored first and the file then extended with zero bytes, so its start is still
    // a valid record list that a zero-byte cut would accept.
    store(oneRecord);
    // One byte over vesk::maximumStateFileSize is the smallest size the writer must refuse.
    const qint64 size = vesk::maximumStateFileSize + 1;
    QFile file(path);
    // Resizing by path needs no open file; a file system without sparse files skips the test
    // instead of filling the disk.
    if (!file.resize(size)) GTEST_SKIP() << "the file system cannot make a sparse file of " << size << " bytes";
    test::LogCapture log;
    writeDetectorRecord(path, QStringLiteral("B2"), QStringLiteral("7"), QStringLiteral("korvex700"));
    EXPECT_EQ(log.texts(), QStringList{QStringLiteral("Record file \"%1\" cannot be read, left unchanged").arg(path)});
    // Size and first bytes both unchanged show the writer neither truncated nor rewrote the file.
    EXPECT_EQ(QFileInfo(path).size(), size);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(oneRecord.size()), oneRecord);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("korvex2_index.json")});
}

// A FIFO where the record file belongs would block an open for reading until
// something writes to it, which on the GUI thread is for ever. Reader and
// writers refuse it without opening it and leave it where it is. The
// watchdog ends the child should a call block.
TEST_F(DetectorRecordFileTest, AFifoInPlaceOfTheFileIsRefusedWithoutBeingOpened) {
    ASSERT_TRUE(test::makeFifo(path));
    // The call runs in a child that the watchdog ends after 30 seconds, so a blocking open fails
    // the test instead of hanging it.
    ASSERT_TRUE(test::inWatchedChildProcess(std::chrono::seconds(30), [&] {
        test::LogCapture log;
        const bool nothingRead = readDetectorRecord(path, QStringLiteral("A1")).isEmpty();
        writeDetectorRecord(path, QStringLiteral("A1"), QStringLiteral("12"), QStringLiteral("korvex900"));
        writeDetectorModulesRecord(path, QStringLiteral("korvex700"), {ModuleIdentityRecord{}});
        // Both writers log the same line, so the capture holds the reader's line followed by it
        // twice.
        const QString leftUnchanged = QStringLiteral("Record file \"%1\" is not a regular file, left unchanged").arg(path);
        return nothingRead &&
               log.texts(QtWarningMsg) ==
                   QStringList{QStringLiteral("Record file \"%1\" is not a regular file, not read").arg(path),
                               leftUnchanged, leftUnchanged};
    }));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo(path).isFile());
    // QDir::Files would not list a FIFO; AllEntries with System does, so this shows the FIFO is
    // still the only entry and nothing was created beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("korvex2_index.json")});
}

// Content that holds no record list is copied to path plus ".bak" before the file is replaced by
// the new record, and a warning names both files.
TEST_F(DetectorRecordFileTest, WriteKeepsAFileThatHoldsNoRecordListBeforeReplacingIt) {
    struct Case {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"not JSON", R"([{"serialNumber": "A1", "detectorType": "korv)"},
        {"top level is an object", R"({"serialNumber": "A1"})"},
    };
    for (const auto& c : cases) {
        // Removing the backup between cases lets each case make ".bak" again instead of ".1.bak".
        QFile::remove(path + QStringLiteral(".bak"));
        store(c.file);
        test::LogCapture log;
        writeDetectorRecord(path, QStringLiteral("A1"), QStringLiteral("12"), QStringLiteral("korvex900"));
        EXPECT_EQ(contents(), oneRecord) << c.name;
        EXPECT_EQ(contents(path + QStringLiteral(".bak")), c.file) << c.name;
        EXPECT_EQ(log.texts(QtWarningMsg),
                  QStringList{QStringLiteral("Record file \"%1\" holds no record list, its content is "
                                             "kept in \"%1.bak\"")
                                  .arg(path)})
            << c.name;

        // The file is a record list again: the next write leaves the backup alone.
        writeDetectorRecord(path, QStringLiteral("B2"), QStringLiteral("1"), QStringLiteral("korvex700"));
        EXPECT_EQ(contents(path + QStringLiteral(".bak")), c.file) << c.name;
    }
}

// With ".bak" already taken, the new backup goes to ".1.bak" and the earlier one keeps its bytes.
TEST_F(DetectorRecordFileTest, AnEarlierBackupIsNeverOverwritten) {
    const QByteArray earlier = "first broken content";
    const QByteArray later = "second broken content";
    store(path + QStringLiteral(".bak"), earlier);
    store(later);
    test::LogCapture log;
    writeDetectorRecord(path, QStringLiteral("A1"), QStringLiteral("12"), QStringLiteral("korvex900"));
    EXPECT_EQ(contents(), oneRecord);
    EXPECT_EQ(contents(path + QStringLiteral(".bak")), earlier);
    EXPECT_EQ(contents(path + QStringLiteral(".1.bak")), later);
}

TEST_F(DetectorRecordFileTest, AnEmptyFileIsReplacedWithoutBackup) {
    // A newline followed by zero bytes counts as empty: nothing before the first zero byte but
    // whitespace, so no backup is made.
    store(QByteArray("\n\0\0", 3));
    writeDetectorRecord(path, QStringLiteral("A1"), QStringLiteral("12"), QStringLiteral("korvex900"));
    EXPECT_EQ(contents(), oneRecord);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("korvex2_index.json")});
}

// A disk that fills up halfway through the rewrite: the old file must stay
// whole, not be left cut short.
TEST_F(DetectorRecordFileTest, AFailedRewriteLeavesTheOldFileWhole) {
    // Forty records build a file of several kilobytes that the rewrite must not shorten.
    QByteArray many = "[";
    for (int index = 0; index < 40; ++index) {
        if (index > 0) many += ",";
        many += QStringLiteral(R"({"serialNumber": "S%1", "detectorType": "korvex700", "userVerificationCode": "%1"})")
                    .arg(index)
                    .toUtf8();
    }
    many += "]";
    store(many);
    // The limit equals the current file size, so the old content fits but the longer rewrite with
    // one more record and indentation cannot.
    const long long limit = many.size();
    EXPECT_TRUE(test::inChildProcess([&] {
        if (!test::limitFileSize(limit)) return false;
        test::LogCapture log;
        writeDetectorRecord(path, QStringLiteral("NEW"), QStringLiteral("1"), QStringLiteral("korvex900"));
        const QStringList warnings = log.texts(QtWarningMsg);
        // Exactly one warning is expected: the failed write naming the path and the system's error
        // text, with nothing logged afterwards.
        return warnings.size() == 1 &&
               warnings.first() == QStringLiteral("Could not write file \"%1\" \"File too large\"").arg(path);
    }));
    // The old bytes intact and no leftover entry show the rewrite failed without touching the file
    // in place.
    EXPECT_EQ(contents(), many);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("korvex2_index.json")});
}

// Builds a fully filled module with a chosen serial number and code, either of which may be left
// out, for the matching tests.
ModuleIdentityRecord module(std::optional<QString> serialNumber,
                            std::optional<unsigned int> userVerificationCode) {
    ModuleIdentityRecord record;
    record.moduleName = QStringLiteral("pod");
    record.hardwareVersion = 3;
    record.softwareVersion = Version{1, 2, 3};
    record.serialNumber = serialNumber;
    record.userVerificationCode = userVerificationCode;
    return record;
}

TEST_F(DetectorRecordFileTest, ModulesRecordIsWrittenInItsExactForm) {
    // ModuleIdentityRecord{} leaves every field empty; the expected output shows each written as
    // null.
    writeDetectorModulesRecord(path, QStringLiteral("korvex700"),
                               {module(QStringLiteral("S1"), 7u), ModuleIdentityRecord{}});
    // The numeric code 7 is written as the string "7" and the version as "1.2.3"; a modules record
    // has no top-level serialNumber.
    EXPECT_EQ(contents(), QByteArray(R"([
    {
        "detectorType": "korvex700",
        "modules": [
            {
                "hardwareVersion": 3,
                "moduleName": "pod",
                "serialNumber": "S1",
                "softwareVersion": "1.2.3",
                "userVerificationCode": "7"
            },
            {
                "hardwareVersion": null,
                "moduleName": null,
                "serialNumber": null,
                "softwareVersion": null,
                "userVerificationCode": null
            }
        ]
    }
]
)"));
}

TEST_F(DetectorRecordFileTest, ModulesRecordReplacesTheRecordOfItsFirstModule) {
    // Record 0 has a serial number, record 1 an empty module list, records 2 and 3 one module
    // each: S1 with code 7 and S2 with code 8.
    const QByteArray existing = R"([
        {"serialNumber": "A1", "detectorType": "korvex900"},
        {"detectorType": "old", "modules": []},
        {"detectorType": "old", "modules": [{"serialNumber": "S1", "userVerificationCode": "7"}]},
        {"detectorType": "old", "modules": [{"serialNumber": "S2", "userVerificationCode": "8"}]}
    ])";
    struct Case {
        const char* name;
        ModuleIdentityRecord first;
        int replaced;  // index of the record replaced, -1 for appended
    } cases[] = {
        {"same serial number", module(QStringLiteral("S1"), 99u), 2},
        {"other serial number, same code", module(QStringLiteral("S9"), 8u), 3},
        {"no serial number, same code", module(std::nullopt, 7u), 2},
        {"neither matches", module(QStringLiteral("S9"), 99u), -1},
        {"nothing to match by", module(std::nullopt, std::nullopt), -1},
    };
    for (const auto& c : cases) {
        store(existing);
        writeDetectorModulesRecord(path, QStringLiteral("new"), {c.first});
        const QJsonArray records = QJsonDocument::fromJson(contents()).array();
        // A replacement keeps four records; an append makes five, with the new one at index 4.
        ASSERT_EQ(records.size(), c.replaced < 0 ? 5 : 4) << c.name;
        const int index = c.replaced < 0 ? 4 : c.replaced;
        EXPECT_EQ(records.at(index).toObject().value(QStringLiteral("detectorType")).toString(),
                  QStringLiteral("new"))
            << c.name;
        // The record with a top-level serial number stays first and unchanged in every case.
        EXPECT_EQ(records.at(0).toObject().value(QStringLiteral("serialNumber")).toString(),
                  QStringLiteral("A1"))
            << c.name;
    }
}

// A record carrying both a serial number and a module list is not one the
// program writes; the module-list writer leaves it, so that the record of A1
// can still be looked up, and appends its own.
TEST_F(DetectorRecordFileTest, ModulesRecordNeverReplacesARecordWithASerialNumber) {
    store(R"([{"serialNumber": "A1", "detectorType": "korvex900",)"
          R"( "modules": [{"serialNumber": "S1", "userVerificationCode": "7"}]}])");
    writeDetectorModulesRecord(path, QStringLiteral("new"), {module(QStringLiteral("S1"), 7u)});
    // The lookup of A1 still works after the write, so the original record kept its serial number
    // and type.
    EXPECT_EQ(readDetectorRecord(path, QStringLiteral("A1")), QStringLiteral("korvex900"));
    const QJsonArray records = QJsonDocument::fromJson(contents()).array();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(1).toObject().value(QStringLiteral("detectorType")).toString(), QStringLiteral("new"));
}

TEST_F(DetectorRecordFileTest, AnEmptyModuleListLeavesTheFileUntouched) {
    // With no modules nothing is written: no file is created, and an existing file keeps its exact
    // bytes.
    writeDetectorModulesRecord(path, QStringLiteral("korvex700"), {});
    EXPECT_FALSE(QFile::exists(path));
    store(oneRecordCompact);
    writeDetectorModulesRecord(path, QStringLiteral("korvex700"), {});
    EXPECT_EQ(contents(), oneRecordCompact);
}

}  // namespace
}  // namespace kelo
