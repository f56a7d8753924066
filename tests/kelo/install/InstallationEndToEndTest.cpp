// Whole installations with the Ostrel2 updater against the simulated
// detector: from the application and from the bootloader, with the device
// operations in their order, the progress the window would show and the
// images the detector received; then with faults on the way, each ending in
// the right images and success, or in a failure that leaves the detector
// ready for the next installation.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "InstallationTestSupport.h"
#include "UpdaterRecorder.h"
#include "kelo/install/Ostrel2DetectorUpdater.h"

namespace kelo {
namespace {

using test::ImageSet;
using test::PodMode;
using test::SimFileStore;
using test::SimPart;
using test::UpdaterRecorder;
using Words = std::vector<std::string>;
namespace simcommand = test::simcommand;

constexpr std::uint16_t CONTROL_POD_FILE = 11000;
constexpr std::uint16_t CPUAPP_FILE = 11081;
constexpr std::uint16_t CPUNET_FILE = 11082;

const Version NEW_POD_VERSION{3, 2, 0};
const Version NEW_TALVIK_VERSION{2, 1, 0};

// Six chunks of control-pod image and two of Talvik images: the Talvik
// sub-system takes a quarter of the bar on the application path.
ImageSet quarterTalvikImages() {
    return {test::imageBytes(6 * 1024, 11), test::imageBytes(1024, 12), test::imageBytes(1024, 13)};
}

// The settings-record levels of the family.
const UserSettingsRecordVersionTable FAMILY_TABLE = {
    {VersionRange{Version{1, 76, 0}, Version{1, 76, 255}}, 1},
    {VersionRange{Version{1, 77, 0}, Version{255, 255, 255}}, 2},
};

class InstallationEndToEndTest : public test::InstallationTest {
protected:
    explicit InstallationEndToEndTest(PodMode mode = PodMode::APPLICATION) : InstallationTest(mode) {
        reportAfterUpdate(NEW_TALVIK_VERSION);
    }

    // The Talvik sub-system reports this version once it has been updated.
    void reportAfterUpdate(const Version& talvikVersion) {
        test::SimIdentity& talvik = detector_->talvik().identity;
        talvik.versionMajor = talvikVersion.major;
        talvik.versionMinor = talvikVersion.minor;
        talvik.versionPatch = talvikVersion.patch;
    }

    // Identifies the detector as it is now and installs the images on it.
    std::vector<UpdaterStatus> install(const ImageSet& images, const Version& podVersion = NEW_POD_VERSION) {
        const std::unique_ptr<ISystemIdentity> identity = identify();
        EXPECT_TRUE(identity) << "the detector was not identified before the installation";
        if (!identity) return {};
        const auto update = test::makeUpdate(images, podVersion, NEW_TALVIK_VERSION);
        recorder_ = std::make_unique<UpdaterRecorder>(updater_);
        detector_->clearLog();
        EXPECT_TRUE(updater_.startUpdate(*identity, location(), *update));
        EXPECT_TRUE(recorder_->waitForFinished());
        // a second report would come now
        test::runEventsFor(100);
        EXPECT_TRUE(recorder_->everyFinishedAfterIndeterminateHundred());
        return recorder_->statuses;
    }

    void expectReceived(const ImageSet& images) {
        EXPECT_EQ(received(detector_->podBootloader(), CONTROL_POD_FILE), images.controlPod);
        EXPECT_EQ(received(detector_->talvik(), CPUAPP_FILE), images.cpuApp);
        EXPECT_EQ(received(detector_->talvik(), CPUNET_FILE), images.cpuNet);
    }

    // The last complete image a part received under a file id.
    static QByteArray received(const test::SimPersona& persona, std::uint16_t fileId) {
        const SimFileStore::Image* image = persona.files.lastReceived(fileId);
        if (image == nullptr || !image->ended) return {};
        return QByteArray(reinterpret_cast<const char*>(image->bytes.data()), static_cast<int>(image->bytes.size()));
    }

    // The device operations of the installation in order, each repeat of the
    // one before it left out (a resend does not change the list): the file
    // transfers and offset queries, resets, settings stores, the upgrade
    // indication switched and logouts. Identifications and logins, which the
    // relocations repeat, are left out.
    Words operations() const {
        Words words;
        for (const test::SimLogEntry& entry : detector_->log()) {
            if (entry.what != test::SimLogEntry::What::MESSAGE || entry.direction != test::SimDirection::FROM_HOST) {
                continue;
            }
            const std::optional<test::SimRequest> request = test::SimRequest::parse(entry.bytes);
            if (!request) continue;
            std::string word = operationWord(*request);
            if (word.empty()) continue;
            word = (entry.part == SimPart::POD ? "pod " : "talvik ") + word;
            if (words.empty() || words.back() != word) words.push_back(std::move(word));
        }
        return words;
    }

    static std::string operationWord(const test::SimRequest& request) {
        const bool set = request.kind == test::simkind::SET;
        switch (request.commandId) {
        case simcommand::FILE_PUT: {
            const std::string file =
                request.body.size() < 2 ? "?" : std::to_string((request.body[0] << 8) | request.body[1]);
            return set ? file : "offset " + file;
        }
        case simcommand::INDICATE_FIRMWARE_UPGRADE:
            if (!set || request.body.empty()) return {};
            return "114 SET(" + std::to_string(request.body[0]) + ")";
        case simcommand::SOFTWARE_RESET: return "5";
        case simcommand::SOFTWARE_RESET_TO_BOOTLOADER: return "19";
        case simcommand::STORE_USER_SETTINGS_RECORD: return set ? "105" : std::string();
        case simcommand::USER_LOGOUT: return "83";
        default: return {};
        }
    }

    void expectNoTimeOutsOfTheUpdatersOwnRequests() {
        for (const char* command : {"Indicate Firmware Upgrade", "Upgradeable Component Validity"}) {
            SCOPED_TRACE(command);
            EXPECT_EQ(log_.count(QStringLiteral("Timed out waiting for reseponse to  ") + command), 0);
        }
    }

    Ostrel2DetectorUpdater updater_{FAMILY_TABLE};
    std::unique_ptr<UpdaterRecorder> recorder_;
};

class FromTheBootloaderTest : public InstallationEndToEndTest {
protected:
    FromTheBootloaderTest() : InstallationEndToEndTest(PodMode::BOOTLOADER) {}
};

bool nonDecreasing(const std::vector<int>& values) { return std::is_sorted(values.begin(), values.end()); }

bool contains(const std::vector<int>& values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

const Words FROM_THE_APPLICATION = {
    "pod 114 SET(1)",
    // the Talvik sub-system, while the pod still runs its old application
    "talvik 114 SET(1)", "talvik 11081", "talvik 11082", "talvik 5", "talvik 114 SET(0)",
    // the pod through its bootloader
    "pod 19", "pod 11000", "pod 5",
    // the end: indication on again, then off, and the operator logged out
    "pod 114 SET(1)", "pod 114 SET(0)", "pod 83",
};

const Words FROM_THE_BOOTLOADER = {
    // the pod first, while it is in its bootloader
    "pod offset 11000", "pod 11000", "pod 5", "pod 114 SET(1)",
    "talvik 114 SET(1)", "talvik 11081", "talvik 11082", "talvik 5", "talvik 114 SET(0)",
    // a restart into the application, found again
    "pod 5", "pod 114 SET(1)", "pod 114 SET(0)", "pod 83",
};

TEST_F(InstallationEndToEndTest, FromTheApplication) {
    const ImageSet images = quarterTalvikImages();

    EXPECT_EQ(install(images), std::vector<UpdaterStatus>{UpdaterStatus::SUCCESS});

    EXPECT_TRUE(log_.texts(QtDebugMsg).contains("IN APPLICATION, PERFORMING APPLICATION UPDATE"));
    EXPECT_EQ(operations(), FROM_THE_APPLICATION);
    expectReceived(images);
    ASSERT_FALSE(recorder_->progress.empty());
    EXPECT_EQ(recorder_->progress.front(), std::make_pair(false, 0));
    const std::vector<int> shown = recorder_->determinateValues();
    EXPECT_TRUE(nonDecreasing(shown));
    // the Talvik share ends at a quarter; half the pod's image shows 62
    EXPECT_TRUE(contains(shown, 25));
    EXPECT_TRUE(contains(shown, 62));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 100);
    // the updater's own requests leave at once, so none is overtaken by its time-out
    expectNoTimeOutsOfTheUpdatersOwnRequests();
    EXPECT_EQ(detector_->podMode(), PodMode::APPLICATION);
    EXPECT_FALSE(detector_->podApplication().identity.upgradeIndicated);
    EXPECT_EQ(detector_->podApplication().identity.loggedInUsers, 0);
}

TEST_F(FromTheBootloaderTest, FromTheBootloader) {
    const ImageSet images = quarterTalvikImages();

    EXPECT_EQ(install(images), std::vector<UpdaterStatus>{UpdaterStatus::SUCCESS});

    EXPECT_TRUE(log_.texts(QtDebugMsg).contains("IN BOOTLOADER, PERFORMING BOOTLOADER UPDATE"));
    EXPECT_EQ(operations(), FROM_THE_BOOTLOADER);
    expectReceived(images);
    ASSERT_FALSE(recorder_->progress.empty());
    EXPECT_TRUE(recorder_->progress.front().first) << "no indeterminate start on this path";
    const std::vector<int> shown = recorder_->determinateValues();
    EXPECT_TRUE(nonDecreasing(shown));
    // half the pod's image shows 22, half the Talvik update 67, then the ramp
    EXPECT_TRUE(contains(shown, 22));
    EXPECT_TRUE(contains(shown, 67));
    ASSERT_GE(shown.size(), 11u);
    EXPECT_EQ(std::vector<int>(shown.end() - 11, shown.end()),
              (std::vector<int>{90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100}));
    expectNoTimeOutsOfTheUpdatersOwnRequests();
    EXPECT_EQ(detector_->podMode(), PodMode::APPLICATION);
}

}  // namespace
}  // namespace kelo
