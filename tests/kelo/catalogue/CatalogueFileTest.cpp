/*
 * Tests the catalogue file kinds through the IFirmwareCatalogFile interface, with no file opened
 * and no package read. The first test checks the component-version map of each kind: key 8 holds
 * the control-pod version and key 10 the Talvik version, and a legacy file returns the map it was
 * given. The second checks that the combined kind returns every constructor argument from the
 * matching accessor. The last shows that a Talvik-only file and a legacy file can report equal
 * maps, so only their dynamic type tells them apart.
 */
#include "kelo/catalogue/HcuAndTalvikFirmwareCatalogFile.h"
#include "kelo/catalogue/HcuFirmwareCatalogFile.h"
#include "kelo/catalogue/LegacyFirmwareCatalogFile.h"
#include "kelo/catalogue/TalvikFirmwareCatalogFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace kelo {
namespace {

// A stand-in for a control-pod metadata header: the catalogue file only
// stores and hands back its copy.
struct FakeHeader {
    int marker = 0;
};

const QString kPath = QStringLiteral("/packages/firmware.zpk");

TEST(CatalogueFileTest, EachKindReportsOnlyItsOwnComponents) {
    const Version pod(1, 79, 0);
    const Version talvik(2, 3, 4);
    struct Case {
        const char* name;
        std::unique_ptr<IFirmwareCatalogFile> file;
        ComponentVersionMap expected;
    };
    // Each Case owns its file through a unique_ptr, which makes Case move-only, so the loop below
    // must take each case by const reference.
    Case cases[] = {
        {"control pod only",
         std::make_unique<HcuFirmwareCatalogFile<FakeHeader>>(1, 17, pod, 3, FakeHeader{}, kPath),
         {{8, pod}}},
        {"Talvik only", std::make_unique<TalvikFirmwareCatalogFile>(2, 5, 16, talvik, 7, 1, kPath), {{10, talvik}}},
        {"combined",
         std::make_unique<HcuAndTalvikFirmwareCatalogFile>(1, 17, pod, 3, 2, 5, 16, talvik, 7, 1, kPath),
         {{8, pod}, {10, talvik}}},
        {"combined without a Talvik side keeps key 10 at 0.0.0",
         std::make_unique<HcuAndTalvikFirmwareCatalogFile>(1, 17, pod, 3, 0, 0, 0, Version(), 0, 0, kPath),
         {{8, pod}, {10, Version()}}},
        {"legacy shares its stored map",
         std::make_unique<LegacyFirmwareCatalogFile>(QString(), 6, ComponentVersionMap{{0, pod}, {1, talvik}},
                                                     Version(), QString()),
         {{0, pod}, {1, talvik}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.file->componentVersions(), c.expected) << c.name;
        // Asking again gives the same answer: the files never change.
        EXPECT_EQ(c.file->componentVersions(), c.expected) << c.name;
    }
}

TEST(CatalogueFileTest, CombinedFileKeepsEveryFieldWhereItWasGiven) {
    // The arguments follow the constructor's order: HCU block index, detector type, pod version,
    // pod hardware version, CPUAPP and CPUNET indices, Talvik detector type, Talvik version,
    // pairing value, Talvik hardware version and path. They are all distinct, so two swapped
    // fields would show.
    const HcuAndTalvikFirmwareCatalogFile file(4, 18, Version(1, 2, 3), 2, 6, 9, 16, Version(4, 5, 6), 0xFFFFu, 31,
                                               kPath);
    EXPECT_EQ(file.hcuBlockIndex(), 4);
    EXPECT_EQ(file.detectorType(), 18);
    EXPECT_EQ(file.controlPodVersion(), Version(1, 2, 3));
    EXPECT_EQ(file.controlPodHardwareVersion(), 2);
    EXPECT_EQ(file.cpuAppBlockIndex(), 6);
    EXPECT_EQ(file.cpuNetBlockIndex(), 9);
    EXPECT_EQ(file.talvikDetectorType(), 16);
    EXPECT_EQ(file.talvikVersion(), Version(4, 5, 6));
    EXPECT_EQ(file.pairingValue(), 65535u);
    EXPECT_EQ(file.talvikHardwareVersion(), 31);
    EXPECT_EQ(file.filePath(), kPath);
}

TEST(CatalogueFileTest, KindsWithEqualVersionsAreToldApartByType) {
    const Version talvik(2, 3, 4);
    const std::unique_ptr<IFirmwareCatalogFile> talvikOnly =
        std::make_unique<TalvikFirmwareCatalogFile>(2, 5, 16, talvik, 7, 1, kPath);
    const std::unique_ptr<IFirmwareCatalogFile> legacy =
        std::make_unique<LegacyFirmwareCatalogFile>(kPath, 16, ComponentVersionMap{{10, talvik}}, Version(), QString());
    // This stops the test if the maps differ, because the type checks below only matter when the
    // maps are equal.
    ASSERT_EQ(talvikOnly->componentVersions(), legacy->componentVersions());
    EXPECT_NE(dynamic_cast<const TalvikFirmwareCatalogFile*>(talvikOnly.get()), nullptr);
    // A legacy file that holds only key 10 is still not a Talvik file, so a caller must test the
    // type rather than the map.
    EXPECT_EQ(dynamic_cast<const TalvikFirmwareCatalogFile*>(legacy.get()), nullptr);
    EXPECT_EQ(dynamic_cast<const HcuAndTalvikFirmwareCatalogFile*>(talvikOnly.get()), nullptr);
}

}  // namespace
}  // namespace kelo
