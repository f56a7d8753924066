/*
 * Checks the system update objects. Each one creates its image files empty and closed in the
 * system temp folder, with a fixed suffix after six random characters, and deletes them when
 * destroyed. The combined update holds a control pod image plus a Talvik update with CPUAPP and
 * CPUNET images. The tests also check the component version maps each update reports, and that a
 * legacy update deletes auxiliary files handed to it.
 */
#include "kelo/catalogue/HcuAndTalvikSystemUpdate.h"
#include "kelo/catalogue/LegacySystemUpdate.h"
#include "kelo/catalogue/TalvikSystemUpdate.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

namespace kelo {
namespace {

// Names of the three image files of one combined update, used to check which files survive
// destruction.
QStringList imageFiles(const HcuAndTalvikSystemUpdate& update) {
    return {update.controlPodImage().fileName(), update.talvikUpdate().cpuAppImage().fileName(),
            update.talvikUpdate().cpuNetImage().fileName()};
}

TEST(SystemUpdateTest, FilesExistEmptyInTheTemporaryFolderWithTheirSuffixes) {
    const HcuAndTalvikSystemUpdate update(Version(1, 2, 3), Version(4, 5, 6));
    struct Case {
        const char* name;
        const QTemporaryFile* file;
        const char* suffix;
    } cases[] = {
        {"control pod", &update.controlPodImage(), "cp.hcu"},
        {"CPUAPP", &update.talvikUpdate().cpuAppImage(), "cpuapp.upd"},
        {"CPUNET", &update.talvikUpdate().cpuNetImage(), "cpunet.upd"},
    };
    for (const auto& c : cases) {
        // The files are created but left closed, so other code can open them by name, as the
        // by-name writing test does.
        EXPECT_FALSE(c.file->isOpen()) << c.name;
        const QFileInfo info(c.file->fileName());
        EXPECT_TRUE(info.exists()) << c.name;
        EXPECT_EQ(info.size(), 0) << c.name;
        EXPECT_EQ(info.absolutePath(), QDir(QDir::tempPath()).absolutePath()) << c.name;
        // six random characters directly followed by the suffix
        const QString suffix = QString::fromLatin1(c.suffix);
        EXPECT_TRUE(info.fileName().endsWith(suffix)) << c.name << " " << qPrintable(info.fileName());
        // For example, the suffix "cp.hcu" has 6 characters, so the whole name must be 12.
        EXPECT_EQ(info.fileName().size(), 6 + suffix.size()) << c.name;
    }
}

TEST(SystemUpdateTest, EachUpdateRemovesExactlyItsOwnFiles) {
    auto first = std::make_unique<HcuAndTalvikSystemUpdate>(Version(1, 0, 0), Version(2, 0, 0));
    const HcuAndTalvikSystemUpdate second(Version(1, 0, 0), Version(2, 0, 0));
    const QStringList firstFiles = imageFiles(*first);
    const QStringList secondFiles = imageFiles(second);
    QSet<QString> all;
    for (const auto& path : firstFiles + secondFiles) all.insert(path);
    // Six distinct names show that no image file is shared within either update or between the
    // two.
    EXPECT_EQ(all.size(), 6);

    // Destroys only the first update. Its three files must be gone while the second update's files
    // remain.
    first.reset();
    for (const auto& path : firstFiles) EXPECT_FALSE(QFileInfo::exists(path)) << qPrintable(path);
    for (const auto& path : secondFiles) EXPECT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
}

TEST(SystemUpdateTest, ImagesWrittenByNameGoWithTheUpdate) {
    QString path;
    {
        // 16 is the detector type, read back through detectorType() in the version map test.
        const TalvikSystemUpdate update(16, Version(4, 5, 6));
        path = update.talvikUpdate().cpuNetImage().fileName();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is filled through a separate QFile, to show that removal also covers content
        // written from outside the update.
        ASSERT_EQ(file.write("image"), 5);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(SystemUpdateTest, VersionMaps) {
    const HcuAndTalvikSystemUpdate combined(Version(1, 2, 3), Version(4, 5, 6));
    // Key 8 holds the control pod version and key 10 the Talvik version.
    EXPECT_EQ(combined.componentVersions(), (ComponentVersionMap{{8, Version(1, 2, 3)}, {10, Version(4, 5, 6)}}));
    EXPECT_EQ(combined.talvikUpdate().version(), Version(4, 5, 6));

    const TalvikSystemUpdate talvik(16, Version(4, 5, 6));
    EXPECT_EQ(talvik.componentVersions(), (ComponentVersionMap{{10, Version(4, 5, 6)}}));
    EXPECT_EQ(talvik.detectorType(), 16);

    // The legacy map is returned unchanged, including the entry holding a default Version.
    const LegacySystemUpdate legacy(QStringLiteral("/fw.bin"), 0,
                                    ComponentVersionMap{{0, Version(3, 1, 0)}, {1, Version()}}, QString());
    EXPECT_EQ(legacy.componentVersions(), (ComponentVersionMap{{0, Version(3, 1, 0)}, {1, Version()}}));
    EXPECT_EQ(legacy.firmwarePath(), QStringLiteral("/fw.bin"));
}

TEST(SystemUpdateTest, LegacyUpdateRemovesItsAuxiliaryFiles) {
    auto file = std::make_unique<QTemporaryFile>();
    ASSERT_TRUE(file->open());
    const QString path = file->fileName();
    LegacySystemUpdate::AuxiliaryImages images;
    // Ownership of the still-open temporary file moves into the map under key 1.
    images.emplace(1u, std::move(file));
    {
        const LegacySystemUpdate update(QString(), 0, {}, QString(), std::move(images));
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    // Destroying the update deleted the auxiliary file it owned.
    EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
}  // namespace kelo
