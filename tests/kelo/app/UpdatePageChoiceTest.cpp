/*
 * Checks chooseUpdatePage against a table of detectors. Each row gives the installed versions, the
 * validity the detector reports, its type and the latest firmware, then the expected page,
 * comparison status and display flags. The rows share a few version maps and two builders, one for
 * catalogue offers and one for download offers, and every mismatch prints the row's name.
 */
#include <gtest/gtest.h>

#include <optional>

#include "fixtures/StateMachineRig.h"
#include "kelo/app/UpdatePageChoice.h"

namespace kelo {
namespace {

using test::versionsOf;
using AvailableFirmware = FirmwareUpdateStateMachine::AvailableFirmware;

// In both maps the first version is the one the cases call the control pod's, and older sits below
// newer in each: 1.77.2 against 1.78.0, and 2.2.0 against 2.3.1.
const ComponentVersionMap older = versionsOf(Version(1, 77, 2), Version(2, 2, 0));
const ComponentVersionMap newer = versionsOf(Version(1, 78, 0), Version(2, 3, 1));
// The cases read this map as a control pod reported at 0.0.0 beside a second version equal to the
// one in older.
const ComponentVersionMap talvikOnly = versionsOf(Version(0, 0, 0), Version(2, 2, 0));

// the validity a detector reports for its components
const std::optional<bool> valid = true;
const std::optional<bool> invalid = false;
const std::optional<bool> unknown = std::nullopt;

// A catalogue entry has the flag false and -1 as its size, while a download sets the flag and
// carries a size; the rows expect the DOWNLOAD page only for the latter.
AvailableFirmware inCatalogue(const ComponentVersionMap& versions) { return AvailableFirmware{versions, false, -1}; }
AvailableFirmware toDownload(const ComponentVersionMap& versions) { return AvailableFirmware{versions, true, 3500000}; }

// These name the two flag columns so each row reads as words rather than bare booleans.
constexpr bool shown = true;
constexpr bool hidden = false;

TEST(UpdatePageChoiceTest, EachDetectorGetsItsPage) {
    struct Case {
        const char* name;
        ComponentVersionMap installed;
        std::optional<bool> componentsValid;
        DetectorType type;
        AvailableFirmware latest;
        UpdatePage page;
        InstalledVersions compared;
        bool currentVersion;
        bool invalidVersionWarning;
    };
    // Worked row: newer installed (1.78.0) with older listed (1.77.2) still gives UP_TO_DATE. With
    // the validity unknown or false, the same installed and listed versions give INSTALL and hide
    // the current version.
    const Case cases[] = {
        {"a newer firmware in the catalogue", older, valid, OSTREL2_MODEL_1, inCatalogue(newer), UpdatePage::INSTALL,
         InstalledVersions::COMPARED, shown, hidden},
        {"the latest installed", newer, valid, OSTREL2_MODEL_1, inCatalogue(newer), UpdatePage::UP_TO_DATE,
         InstalledVersions::COMPARED, shown, hidden},
        {"newer installed than listed", newer, valid, OSTREL2_MODEL_2, inCatalogue(older), UpdatePage::UP_TO_DATE,
         InstalledVersions::COMPARED, shown, hidden},
        {"nothing listed", older, valid, OSTREL2_MODEL_1, AvailableFirmware{}, UpdatePage::UP_TO_DATE,
         InstalledVersions::COMPARED, shown, hidden},
        {"validity unknown: the latest is offered again", newer, unknown, OSTREL2_MODEL_1, inCatalogue(newer),
         UpdatePage::INSTALL, InstalledVersions::UNAVAILABLE, hidden, hidden},
        {"a component invalid: the latest is offered again", newer, invalid, OSTREL2_MODEL_1, inCatalogue(newer),
         UpdatePage::INSTALL, InstalledVersions::INVALID, hidden, hidden},
        {"invalid with nothing listed", newer, invalid, OSTREL2_MODEL_1, AvailableFirmware{}, UpdatePage::UP_TO_DATE,
         InstalledVersions::INVALID, shown, hidden},
        {"a TELMAR detector with an invalid component", newer, invalid, CORDEL_MODEL_2, inCatalogue(newer),
         UpdatePage::INSTALL, InstalledVersions::INVALID, hidden, shown},
        {"a TELMAR detector that reports no versions", {}, valid, CORDEL_MODEL_3, inCatalogue(newer),
         UpdatePage::INSTALL, InstalledVersions::COMPARED, hidden, shown},
        {"a TELMAR detector with versions", older, valid, CORDEL_MODEL_1, inCatalogue(newer), UpdatePage::INSTALL,
         InstalledVersions::COMPARED, shown, hidden},
        {"a control pod at 0.0.0 beside a Talvik version", talvikOnly, valid, OSTREL2_MODEL_1, inCatalogue(newer),
         UpdatePage::INSTALL, InstalledVersions::COMPARED, shown, hidden},
        {"a newer firmware to download", older, valid, OSTREL2_MODEL_1, toDownload(newer), UpdatePage::DOWNLOAD,
         InstalledVersions::COMPARED, shown, hidden},
        {"a download looks at the control pod's version only", talvikOnly, valid, OSTREL2_MODEL_1, toDownload(newer),
         UpdatePage::DOWNLOAD, InstalledVersions::COMPARED, hidden, hidden},
        {"a download for a TELMAR detector without versions", {}, valid, CORDEL_MODEL_1, toDownload(newer),
         UpdatePage::DOWNLOAD, InstalledVersions::COMPARED, hidden, hidden},
    };
    for (const Case& c : cases) {
        // Each row is checked on six fields of the choice, and the row's name is attached to every
        // failed expectation.
        const UpdatePageChoice choice = chooseUpdatePage(c.installed, c.componentsValid, c.type, c.latest);
        EXPECT_EQ(choice.page, c.page) << c.name;
        EXPECT_EQ(choice.installed, c.compared) << c.name;
        // left-out versions compare as none
        EXPECT_EQ(choice.current, c.compared == InstalledVersions::COMPARED ? c.installed : ComponentVersionMap())
            << c.name;
        // In every row the choice carries the latest firmware through unchanged.
        EXPECT_EQ(choice.latest, c.latest) << c.name;
        EXPECT_EQ(choice.showsCurrentVersion, c.currentVersion) << c.name;
        EXPECT_EQ(choice.invalidVersionWarning, c.invalidVersionWarning) << c.name;
    }
}

}  // namespace
}  // namespace kelo
