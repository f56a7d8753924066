// Whole installations with the Ostrel2 updater against the simulated
// detector: from the application and from the bootloader, with the device
// operations in their order, the progress the window would show and the
// images the detector received.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "InstallationTest.h"

namespace kelo {
namespace {

using test::ImageSet;
using test::PodMode;
using Words = std::vector<std::string>;

// Six chunks of control-pod image and two of Talvik images: the Talvik
// sub-system takes a quarter of the bar on the application path.
ImageSet quarterTalvikImages() {
    return {test::imageBytes(6 * 1024, 11), test::imageBytes(1024, 12), test::imageBytes(1024, 13)};
}

class InstallationEndToEndTest : public test::InstallationTest {
protected:
    explicit InstallationEndToEndTest(PodMode mode = PodMode::APPLICATION) : InstallationTest(mode) {}

    // The updater's own requests leave at once, so none is overtaken by its
    // time-out (the validity read, whose first time-out is as long as the
    // steps' pace, shows it).
    void expectNoTimeOutsOfTheUpdatersOwnRequests() {
        EXPECT_EQ(timeOuts("Upgradeable Component Validity"), 0);
    }

private:
    // That check counts time-outs, which a machine too busy to answer within
    // a time-out would also produce: these whole installations run on a
    // scale ten times shorter than the program's, not fifty, so that only a
    // request that waits for the next step's tick is overtaken.
    test::ScopedTimeBase steadierTimeBase_{10};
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

TEST_F(InstallationEndToEndTest, FromTheApplicationUpdatesBothPartsInOrderAndLeavesThePodInItsApplicationLoggedOut) {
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
    expectNoTimeOutsOfTheUpdatersOwnRequests();
    EXPECT_EQ(detector_->podMode(), PodMode::APPLICATION);
    EXPECT_FALSE(detector_->podApplication().identity.upgradeIndicated);
    EXPECT_EQ(detector_->podApplication().identity.loggedInUsers, 0);
}

TEST_F(FromTheBootloaderTest, PutsThePodFirstThenTheTalvikSubSystemAndRestartsIntoTheApplication) {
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
