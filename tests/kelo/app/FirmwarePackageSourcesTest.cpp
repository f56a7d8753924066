#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/ChildProcess.h"
#include "fixtures/Fifo.h"
#include "fixtures/FileContents.h"
#include "fixtures/LogCapture.h"
#include "fixtures/ScopedRegistry.h"
#include "fixtures/ZpkPackageWriter.h"
#include "kelo/app/FirmwarePackageSources.h"
#include "kelo/catalogue/FirmwareCatalog.h"
#include "kelo/catalogue/FirmwareFileParser.h"
#include "kelo/catalogue/IFirmwareCatalogFile.h"
#include "kelo/catalogue/PackageForParsing.h"

namespace kelo {
namespace {

// A catalogue file that only names its package.
class NamedFile : public IFirmwareCatalogFile {
public:
    explicit NamedFile(QString path) : path_(std::move(path)) {}
    QString filePath() const override { return path_; }
    ComponentVersionMap componentVersions() const override { return {}; }
    int detectorType() const override { return 17; }

private:
    QString path_;
};

// Finds one image set in every file whose first bytes are "ZPK-"; throws on
// "THROW", the way a faulty parser might.
class PrefixParser : public FirmwareFileParser {
public:
    std::vector<std::unique_ptr<IFirmwareCatalogFile>> parsePackage(PackageForParsing& package) const override {
        const QString& path = package.path();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QByteArray start = file.read(5);
        parsedContents.append(start);
        parsedPaths.append(path);
        if (start.startsWith("THROW")) throw std::runtime_error("broken parser");
        std::vector<std::unique_ptr<IFirmwareCatalogFile>> files;
        if (start.startsWith("ZPK-")) files.push_back(std::make_unique<NamedFile>(path));
        return files;
    }
    mutable QList<QByteArray> parsedContents;
    mutable QStringList parsedPaths;
};

class RecordingCatalog : public FirmwareCatalog {
public:
    bool addOrUpdateFirmware(const IFirmwareCatalogFile& file) override {
        QFile package(file.filePath());
        EXPECT_TRUE(package.open(QIODevice::ReadOnly));  // still there while it is added
        added.append(package.readAll());
        return true;
    }
    std::vector<std::unique_ptr<const IFirmwareCatalogFile>> findFirmware(const ISystemIdentity&) const override {
        return {};
    }
    QList<QByteArray> added;
};

class MapSource : public EmbeddedPackageSource {
public:
    Lookup load(quint16 identifier, QByteArray& bytes) const override {
        asked.append(identifier);
        const auto found = packages.find(identifier);
        if (found == packages.end()) return Lookup::NOT_FOUND;
        if (found->second.isNull()) return Lookup::LOAD_FAILED;
        bytes = found->second;
        return Lookup::FOUND;
    }
    std::map<quint16, QByteArray> packages;
    mutable QList<quint16> asked;
};

class FirmwarePackageSourcesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QSharedPointer<PrefixParser> parser = QSharedPointer<PrefixParser>::create();
    // two parsers, as the family registers one per detector type
    test::ScopedRegistry<FirmwareFileParser> parsers{{parser, parser}};
    RecordingCatalog catalog;
    QTemporaryDir root;
};

TEST_F(FirmwarePackageSourcesTest, EveryRegularFileBelowTheFolderIsOfferedOnItsOwn) {
    QDir folder(root.path());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("nested/deeper")));
    ASSERT_TRUE(test::writeFileContents(folder.filePath(QStringLiteral("a.zpk")), "ZPK-a"));
    ASSERT_TRUE(test::writeFileContents(folder.filePath(QStringLiteral("broken.zpk")), "THROW"));
    ASSERT_TRUE(test::writeFileContents(folder.filePath(QStringLiteral("notes.txt")), "hello"));
    ASSERT_TRUE(test::writeFileContents(folder.filePath(QStringLiteral("nested/deeper/b.zpk")), "ZPK-b"));
    // a FIFO would block the start for ever if it were opened
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.zpk"))).constData(), 0600), 0);

    test::LogCapture log;
    searchDirectoryForFirmware(folder.path(), catalog);

    std::sort(catalog.added.begin(), catalog.added.end());
    EXPECT_EQ(catalog.added, (QList<QByteArray>{"ZPK-a", "ZPK-a", "ZPK-b", "ZPK-b"}));
    EXPECT_EQ(parser->parsedContents.size(), 8);  // four regular files, two parsers each
    EXPECT_EQ(log.texts(QtInfoMsg).filter(QStringLiteral("No firmware found in")).size(), 3);
    EXPECT_EQ(log.texts(QtInfoMsg).filter(QStringLiteral("Added 2 of 2 firmware image sets from")).size(), 2);
    EXPECT_EQ(log.texts(QtWarningMsg).filter(QStringLiteral("broken parser")).size(), 2);
}

// Records which package each parse was given, as the family's parsers use it.
class PackageRecordingParser : public FirmwareFileParser {
public:
    std::vector<std::unique_ptr<IFirmwareCatalogFile>> parsePackage(PackageForParsing& package) const override {
        loaded.push_back(package.package());
        return {};
    }
    mutable std::vector<const vesk::zpkv3::ZpkFile*> loaded;
};

// A package is read and validated once however many parsers it is offered
// to: every parser gets the one load, a damaged one is reported once.
TEST_F(FirmwarePackageSourcesTest, EveryParserIsGivenTheOneLoadOfThePackage) {
    const auto first = QSharedPointer<PackageRecordingParser>::create();
    const auto second = QSharedPointer<PackageRecordingParser>::create();
    test::ScopedRegistry<FirmwareFileParser> recordingParsers{{first, second}};
    test::ZpkTestPackage good;
    good.blocks.push_back(test::ZpkPackageWriter::patternBlock("OSL2CPM1", 4096));
    test::ZpkTestPackage damaged = good;
    damaged.blocks.back().dataCrc = 1;
    const QString goodPath = root.filePath(QStringLiteral("good.zpk"));
    const QString damagedPath = root.filePath(QStringLiteral("damaged.zpk"));
    test::ZpkPackageWriter::writeFile(good, goodPath);
    test::ZpkPackageWriter::writeFile(damaged, damagedPath);

    test::LogCapture log;
    addFirmwareFile(goodPath, catalog);
    ASSERT_EQ(first->loaded.size(), 1u);
    ASSERT_EQ(second->loaded.size(), 1u);
    EXPECT_NE(first->loaded.front(), nullptr);
    EXPECT_EQ(first->loaded.front(), second->loaded.front());

    addFirmwareFile(damagedPath, catalog);
    ASSERT_EQ(second->loaded.size(), 2u);
    EXPECT_EQ(first->loaded.back(), nullptr);
    EXPECT_EQ(second->loaded.back(), nullptr);
    EXPECT_EQ(log.texts(QtDebugMsg).filter(QStringLiteral("Failed to load ZPK for parsing:")).size(), 1);
}

// Rewrites the package it is given after the shared load, as a file replaced
// while start-up reads it would be: a second load would find another file.
class RewritingParser : public FirmwareFileParser {
public:
    explicit RewritingParser(QByteArray replacement) : replacement_(std::move(replacement)) {}
    std::vector<std::unique_ptr<IFirmwareCatalogFile>> parsePackage(PackageForParsing& package) const override {
        package.package();
        test::writeFileContents(package.path(), replacement_);
        return {};
    }

private:
    QByteArray replacement_;
};

// The reason a file gave nothing is the one the parsers met: the load they
// shared, not a second read of the file.
TEST_F(FirmwarePackageSourcesTest, TheReasonIsTheOneOfTheLoadTheParsersShared) {
    test::ZpkTestPackage otherFamily;
    otherFamily.blocks.push_back(test::ZpkPackageWriter::patternBlock("OTHER001", 64));
    const QString loadablePath = root.filePath(QStringLiteral("loadable.zpk"));
    test::ZpkPackageWriter::writeFile(otherFamily, loadablePath);
    test::ZpkTestPackage damaged = otherFamily;
    damaged.blocks.back().dataCrc = 1;
    const QString path = root.filePath(QStringLiteral("damaged.zpk"));
    test::ZpkPackageWriter::writeFile(damaged, path);
    test::ScopedRegistry<FirmwareFileParser> rewriting{
        {QSharedPointer<RewritingParser>::create(test::fileContents(loadablePath))}};

    test::LogCapture log;
    addFirmwareFile(path, catalog);
    EXPECT_EQ(log.texts(QtInfoMsg), QStringList{QStringLiteral("No firmware found in ") + path +
                                                 QStringLiteral(" - Block data CRC invalid.")});
}

// Every file of the folder that gives no firmware says why, in one line: the
// package reader's reason, the system's, or what kept it from being read.
TEST_F(FirmwarePackageSourcesTest, EveryFileThatGivesNoFirmwareSaysWhy) {
    const QDir folder(root.filePath(QStringLiteral("firmware")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    const auto at = [&](const char* name) { return folder.filePath(QLatin1String(name)); };
    ASSERT_TRUE(test::writeFileContents(at("notes.txt"), "hello"));
    test::ZpkTestPackage badCrc;
    badCrc.blocks.push_back(test::ZpkTestBlock{});
    badCrc.blocks.back().data = test::Bytes(32, 0x5A);
    badCrc.blocks.back().dataCrc = 1;
    test::ZpkPackageWriter::writeFile(badCrc, at("bad-crc.zpk"));
    test::ZpkTestPackage otherFamily;
    otherFamily.blocks.push_back(test::ZpkTestBlock{});
    otherFamily.blocks.back().blockId = "OTHER001";
    otherFamily.blocks.back().data = test::Bytes(32, 0x5A);
    test::ZpkPackageWriter::writeFile(otherFamily, at("other-family.zpk"));
    ASSERT_TRUE(test::makeFifo(at("pipe.zpk")));
    ASSERT_TRUE(QFile::link(at("absent.zpk"), at("dangling.zpk")));
    ASSERT_TRUE(test::writeFileContents(at("locked.zpk"), "ZPK-locked"));
    ASSERT_TRUE(QFile::setPermissions(at("locked.zpk"), QFileDevice::WriteOwner));
    // a name that is not valid UTF-8, which Qt's directory walk passes over
    const QByteArray badName = QFile::encodeName(folder.path()) + "/caf\xe9.zpk";
    {
        std::FILE* file = std::fopen(badName.constData(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    ASSERT_TRUE(QDir().mkpath(at("unlisted")));
    ASSERT_TRUE(test::writeFileContents(at("unlisted/hidden.zpk"), "ZPK-hidden"));
    ASSERT_TRUE(QFile::setPermissions(at("unlisted"), QFileDevice::WriteOwner));

    const struct {
        const char* name;
        QString reason;
    } cases[] = {
        {"notes.txt", QStringLiteral("File not large enough to hold main header")},
        {"bad-crc.zpk", QStringLiteral("Block data CRC invalid.")},
        {"other-family.zpk", QStringLiteral("the package holds no firmware for the supported detectors")},
        {"pipe.zpk", QStringLiteral("not a regular file")},
        {"dangling.zpk", QStringLiteral("No such file or directory")},
        {"locked.zpk", QStringLiteral("Permission denied")},
        {"caf\xef\xbf\xbd.zpk", QStringLiteral("the file name is not valid UTF-8")},
        {"unlisted", QStringLiteral("Permission denied")},
    };
    // The tests may run as root, who reads anything: the walk runs as an
    // unprivileged user in a child process, for a folder it may list.
    const auto listable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(root.path(), listable));
    ASSERT_TRUE(QFile::setPermissions(folder.path(), listable));
    const QString report = root.filePath(QStringLiteral("report.txt"));
    ASSERT_TRUE(test::inWatchedChildProcess(std::chrono::seconds(60), [&] {
        QFile out(report);
        if (!out.open(QIODevice::WriteOnly)) return false;
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return false;
        test::LogCapture log;
        searchDirectoryForFirmware(folder.path(), catalog);
        out.write(log.texts(QtInfoMsg).join(QLatin1Char('\n')).toUtf8());
        return true;
    }));
    QFile::setPermissions(at("unlisted"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    std::remove(badName.constData());  // Qt cannot list it, so the folder could not be removed
    QStringList lines = QString::fromUtf8(test::fileContents(report)).split(QLatin1Char('\n'));
    QStringList expected;
    for (const auto& c : cases) {
        expected.append(QStringLiteral("No firmware found in ") + folder.path() + QLatin1Char('/') +
                        QString::fromUtf8(c.name) + QStringLiteral(" - ") + c.reason);
    }
    lines.sort();
    expected.sort();
    EXPECT_EQ(lines, expected);
}

// A link to a folder is not followed, wherever it leads (out of the folder or
// back into it), and it is not passed over without a word. A link to a file
// is read as the file.
TEST_F(FirmwarePackageSourcesTest, ALinkToAFolderIsNamedAndNotFollowed) {
    const QDir folder(root.filePath(QStringLiteral("firmware")));
    const QDir outside(root.filePath(QStringLiteral("outside")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    ASSERT_TRUE(outside.mkpath(QStringLiteral(".")));
    ASSERT_TRUE(test::writeFileContents(outside.filePath(QStringLiteral("outside.zpk")), "ZPK-outside"));
    ASSERT_TRUE(test::writeFileContents(outside.filePath(QStringLiteral("linked.zpk")), "ZPK-linked"));
    ASSERT_TRUE(QFile::link(outside.path(), folder.filePath(QStringLiteral("elsewhere"))));
    ASSERT_TRUE(QFile::link(folder.path(), folder.filePath(QStringLiteral("loop"))));
    ASSERT_TRUE(
        QFile::link(outside.filePath(QStringLiteral("linked.zpk")), folder.filePath(QStringLiteral("file.zpk"))));

    test::LogCapture log;
    searchDirectoryForFirmware(folder.path(), catalog);

    EXPECT_EQ(catalog.added, (QList<QByteArray>{"ZPK-linked", "ZPK-linked"}));
    QStringList lines = log.texts(QtInfoMsg).filter(QStringLiteral("No firmware found in"));
    lines.sort();
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("No firmware found in ") + folder.filePath(QStringLiteral("elsewhere")) +
                             QStringLiteral(" - a link to a folder is not followed"),
                         QStringLiteral("No firmware found in ") + folder.filePath(QStringLiteral("loop")) +
                             QStringLiteral(" - a link to a folder is not followed"),
                     }));
}

// Folders nested so deep that their path is longer than the system allows
// cannot be opened by path. They are made and removed step by step, each
// relative to the one above it.
TEST_F(FirmwarePackageSourcesTest, AFolderWhosePathIsTooLongSaysSo) {
    const std::string level(250, 'd');
    constexpr int depth = 20;  // about 5000 bytes of path, past the 4096 the system allows
    std::vector<int> folders{::open(QFile::encodeName(root.path()).constData(), O_RDONLY | O_DIRECTORY)};
    for (int index = 0; index < depth; ++index) {
        ASSERT_EQ(::mkdirat(folders.back(), level.c_str(), 0700), 0);
        folders.push_back(::openat(folders.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_GE(folders.back(), 0);
    }
    const int package = ::openat(folders.back(), "deep.zpk", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(package, 0);
    ASSERT_EQ(::write(package, "ZPK-deep", 8), 8);
    ::close(package);

    test::LogCapture log;
    searchDirectoryForFirmware(root.path(), catalog);
    const QStringList tooLong = log.texts(QtInfoMsg).filter(QStringLiteral(" - File name too long"));

    ASSERT_EQ(::unlinkat(folders.back(), "deep.zpk", 0), 0);
    for (int index = depth; index > 0; --index) {
        ::close(folders[std::size_t(index)]);
        ASSERT_EQ(::unlinkat(folders[std::size_t(index) - 1], level.c_str(), AT_REMOVEDIR), 0);
    }
    ::close(folders.front());

    ASSERT_EQ(tooLong.size(), 1) << log.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(tooLong.first().startsWith(QStringLiteral("No firmware found in ") + root.path() + QLatin1Char('/')));
    EXPECT_GT(QFile::encodeName(tooLong.first()).size(), 4096);
    EXPECT_TRUE(catalog.added.isEmpty());
}

TEST_F(FirmwarePackageSourcesTest, AMissingFolderOffersNothing) {
    searchDirectoryForFirmware(root.filePath(QStringLiteral("absent")), catalog);
    EXPECT_TRUE(parser->parsedContents.isEmpty());
}

TEST_F(FirmwarePackageSourcesTest, EmbeddedPackagesAreOfferedUpToTheFirstMissingIdentifier) {
    MapSource source;
    source.packages = {{666, "ZPK-1"}, {667, "ZPK-2"}, {669, "ZPK-4"}};
    addEmbeddedFirmware(catalog, source);

    EXPECT_EQ(catalog.added, (QList<QByteArray>{"ZPK-1", "ZPK-1", "ZPK-2", "ZPK-2"}));
    EXPECT_EQ(source.asked, (QList<quint16>{666, 667, 668}));
    for (const QString& path : parser->parsedPaths) EXPECT_FALSE(QFile::exists(path));  // temporary copies removed
}

TEST_F(FirmwarePackageSourcesTest, ALoadFailureEndsTheEmbeddedLoop) {
    MapSource source;
    source.packages = {{666, QByteArray()}, {667, "ZPK-2"}};
    test::LogCapture log;
    addEmbeddedFirmware(catalog, source);
    EXPECT_TRUE(catalog.added.isEmpty());
    EXPECT_EQ(source.asked, QList<quint16>{666});
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to load resource")));
}

TEST_F(FirmwarePackageSourcesTest, TheProgramEmbedsNoPackagesByDefault) {
    QByteArray bytes;
    EXPECT_EQ(ResourceEmbeddedPackageSource().load(666, bytes), EmbeddedPackageSource::Lookup::NOT_FOUND);
}

}  // namespace
}  // namespace kelo
