#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "fixtures/LogCapture.h"
#include "fixtures/ScopedRegistry.h"
#include "kelo/app/FirmwarePackageSources.h"
#include "kelo/catalogue/FirmwareCatalog.h"
#include "kelo/catalogue/FirmwareFileParser.h"
#include "kelo/catalogue/IFirmwareCatalogFile.h"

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

// Finds one image set in every file whose first bytes are "ZPK"; throws on
// "THROW", the way a faulty parser might.
class PrefixParser : public FirmwareFileParser {
public:
    std::vector<std::unique_ptr<IFirmwareCatalogFile>> parse(const QString& path) const override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QByteArray start = file.read(5);
        parsedContents.append(start);
        parsedPaths.append(path);
        if (start.startsWith("THROW")) throw std::runtime_error("broken parser");
        std::vector<std::unique_ptr<IFirmwareCatalogFile>> files;
        if (start.startsWith("ZPK")) files.push_back(std::make_unique<NamedFile>(path));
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

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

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
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("a.zpk")), "ZPK-a"));
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("broken.zpk")), "THROW"));
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("notes.txt")), "hello"));
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("nested/deeper/b.zpk")), "ZPK-b"));
    // a FIFO would block the start for ever if it were opened
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.zpk"))).constData(), 0600), 0);

    test::LogCapture log;
    searchDirectoryForFirmware(folder.path(), catalog);

    std::sort(catalog.added.begin(), catalog.added.end());
    EXPECT_EQ(catalog.added, (QList<QByteArray>{"ZPK-a", "ZPK-a", "ZPK-b", "ZPK-b"}));
    EXPECT_EQ(parser->parsedContents.size(), 8);  // four regular files, two parsers each
    EXPECT_EQ(log.texts(QtInfoMsg).filter(QStringLiteral("No firmware found in")).size(), 2);
    EXPECT_EQ(log.texts(QtInfoMsg).filter(QStringLiteral("Added 2 of 2 firmware image sets from")).size(), 2);
    EXPECT_EQ(log.texts(QtWarningMsg).filter(QStringLiteral("broken parser")).size(), 2);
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
