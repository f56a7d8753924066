// The control-pod bootloader file putter against the simulated detector:
// both paths in their order, the offset checks, the resets with relocation,
// the overall progress, and how a pod that does not do as told ends it.

#include "kelo/install/HcuBootloaderFilePutter.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "OperationEndToEndTest.h"

namespace kelo {
namespace {

using test::PodMode;
using test::SimBytes;
using test::SimFileStore;
using test::SimulatedDetector;
using vesk::quorvel::FileId;
namespace simcommand = test::simcommand;

constexpr std::uint16_t BOOTLOADER = 151;
constexpr std::uint16_t APPLICATION = 152;
constexpr std::int64_t FIRST_PACKET_TIMEOUT_MS = 10000;

struct Outcome {
    std::optional<QString> doneAt;
    int failures = 0;
    std::vector<int> progress;
    int reports() const { return failures + (doneAt ? 1 : 0); }
};

class HcuBootloaderFilePutterTest : public test::OperationEndToEndTest {
protected:
    HcuBootloaderFilePutter::Files podImage(const SimBytes& bytes) {
        return {{FileId::CONTROL_POD_FIRMWARE, test::writeImage(folder_, bytes)}};
    }

    // Starts a put into the plugged-in pod.
    void start(HcuBootloaderFilePutter::Files files, Outcome& outcome) {
        putter_.start(
            relocator(), std::move(files), serialNumber(), location(),
            [&outcome](const QString& location) { outcome.doneAt = location; },
            [&outcome](HcuBootloaderFilePutter::Percent percent) { outcome.progress.push_back(percent.value()); },
            [&outcome] { ++outcome.failures; }, true);
    }

    Outcome put(HcuBootloaderFilePutter::Files files) {
        Outcome outcome;
        start(std::move(files), outcome);
        EXPECT_TRUE(test::runEventsUntil([&] { return outcome.reports() > 0; }));
        return outcome;
    }

    const SimFileStore& bootloaderFiles() { return detector_->podBootloader().files; }
    // What the bootloader took of a file last: the final reset into the
    // application clears the offsets, so the image is then among the cleared.
    SimBytes received(std::uint16_t fileId) {
        const SimFileStore::Image* image = bootloaderFiles().lastReceived(fileId);
        return image != nullptr ? image->bytes : SimBytes{};
    }
    bool ended(std::uint16_t fileId) {
        const SimFileStore::Image* image = bootloaderFiles().lastReceived(fileId);
        return image != nullptr && image->ended;
    }

    HcuBootloaderFilePutter putter_{BOOTLOADER, APPLICATION, FIRST_PACKET_TIMEOUT_MS};
};

TEST_F(HcuBootloaderFilePutterTest, PodInItsBootloaderTakesTheImageAndIsFoundInItsApplication) {
    plugInPod(PodMode::BOOTLOADER);
    detector_->setResetPlan({2, "/dev/hidraw5"});
    const SimBytes image = test::imageBytes(3000);
    const Outcome outcome = put(podImage(image));

    ASSERT_TRUE(outcome.doneAt);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(*outcome.doneAt, location());
    EXPECT_TRUE(outcome.doneAt->endsWith("/dev/hidraw5"));
    EXPECT_EQ(detector_->podMode(), PodMode::APPLICATION);
    // asked the offset, put the file, reset into the application; never into the bootloader
    EXPECT_EQ(test::podTransferSteps(*detector_), "GSA");
    EXPECT_EQ(received(test::simfile::CONTROL_POD), image);
    EXPECT_TRUE(ended(test::simfile::CONTROL_POD));
    EXPECT_EQ(detector_->resetCount(), 1);
    EXPECT_EQ(outcome.progress.back(), 100);
    EXPECT_FALSE(putter_.isBusy());
}

TEST_F(HcuBootloaderFilePutterTest, PodInItsApplicationIsResetIntoItsBootloaderBeforeAnyPut) {
    plugInPod(PodMode::APPLICATION);
    const SimBytes image = test::imageBytes(2500);
    const Outcome outcome = put(podImage(image));

    ASSERT_TRUE(outcome.doneAt);
    EXPECT_EQ(detector_->podMode(), PodMode::APPLICATION);
    // no offsets asked: reset into the bootloader, put, reset into the application
    EXPECT_EQ(test::podTransferSteps(*detector_), "BSA");
    EXPECT_EQ(received(test::simfile::CONTROL_POD), image);
    EXPECT_TRUE(detector_->podApplication().files.images.empty());
    // logged in with each mode's password
    EXPECT_GE(detector_->podApplication().login.sessionsHandedOut, 1);
    EXPECT_GE(detector_->podBootloader().login.sessionsHandedOut, 1);
    EXPECT_EQ(detector_->podApplication().login.refusedLogins, 0);
    EXPECT_EQ(detector_->podBootloader().login.refusedLogins, 0);
    EXPECT_EQ(detector_->resetCount(), 2);
}

// An offset other than 0 means a put was begun before: the pod is reset so
// that it starts afresh, and the ids after it are not asked.
TEST_F(HcuBootloaderFilePutterTest, FileBegunBeforeGetsThePodResetFirst) {
    plugInPod(PodMode::BOOTLOADER);
    const SimBytes image = test::imageBytes(3000);
    detector_->podBootloader().files.images[test::simfile::CONTROL_POD].bytes =
        SimBytes(image.begin(), image.begin() + 1024);
    HcuBootloaderFilePutter::Files files = podImage(image);
    files.push_back({FileId{11001}, test::writeImage(folder_, test::imageBytes(100, 9))});
    const Outcome outcome = put(files);

    ASSERT_TRUE(outcome.doneAt);
    EXPECT_EQ(test::podTransferSteps(*detector_), "GBSA");
    EXPECT_EQ(test::filePutQueries(*detector_, test::SimPart::POD), 1);
    EXPECT_EQ(received(test::simfile::CONTROL_POD), image);
    EXPECT_EQ(received(11001), test::imageBytes(100, 9));
    // the image begun before, cleared by the reset into the bootloader
    ASSERT_FALSE(bootloaderFiles().cleared.empty());
    EXPECT_EQ(bootloaderFiles().cleared[0].second.bytes, SimBytes(image.begin(), image.begin() + 1024));
}

TEST_F(HcuBootloaderFilePutterTest, EmptyFileListPutsNothing) {
    plugInPod(PodMode::BOOTLOADER);
    const Outcome outcome = put({});

    ASSERT_TRUE(outcome.doneAt);
    EXPECT_EQ(test::podTransferSteps(*detector_), "A");
    EXPECT_TRUE(outcome.progress.empty());
}

// The share of all files' bytes: 1000 of 4000 after the first file, then
// 34, 68 and 100 percent of the second's 3000 bytes on top.
TEST_F(HcuBootloaderFilePutterTest, ProgressCoversAllFiles) {
    plugInPod(PodMode::BOOTLOADER);
    HcuBootloaderFilePutter::Files files = podImage(test::imageBytes(1000));
    files.push_back({FileId{11001}, test::writeImage(folder_, test::imageBytes(3000, 1))});
    const Outcome outcome = put(files);

    ASSERT_TRUE(outcome.doneAt);
    EXPECT_EQ(outcome.progress, (std::vector<int>{25, 25, 50, 76, 100, 100}));
}

// A pod that loses power mid-transfer fails that put; found again in its
// bootloader with part of the image, it is reset and given all of it.
TEST_F(HcuBootloaderFilePutterTest, PodThatVanishedMidTransferGetsTheWholeImageNextTime) {
    plugInPod(PodMode::BOOTLOADER);
    const SimBytes image = test::imageBytes(4000);
    detector_->podBootloader().files.failChunk(test::simfile::CONTROL_POD, 2048, SimFileStore::Fault::VANISH);
    const Outcome first = put(podImage(image));
    EXPECT_EQ(first.failures, 1);
    EXPECT_FALSE(first.doneAt);
    EXPECT_EQ(bootloaderFiles().image(test::simfile::CONTROL_POD).size(), 3072u);  // kept through the power loss

    searchUntilPresent();
    ASSERT_TRUE(detector_->present());
    const Outcome second = put(podImage(image));

    ASSERT_TRUE(second.doneAt);
    EXPECT_EQ(received(test::simfile::CONTROL_POD), image);
    EXPECT_TRUE(ended(test::simfile::CONTROL_POD));
    ASSERT_FALSE(bootloaderFiles().cleared.empty());
    EXPECT_EQ(bootloaderFiles().cleared[0].second.bytes, SimBytes(image.begin(), image.begin() + 3072));
}

// The pod answers the reset into its bootloader but stays in its
// application: it is neither logged in with the bootloader's password nor
// sent the image.
TEST_F(HcuBootloaderFilePutterTest, PodLeftInItsApplicationAfterTheBootloaderResetFails) {
    plugInPod(PodMode::APPLICATION);
    test::SimulatedDetector::ResetPlan plan;
    plan.ignoredResets = 1;
    detector_->setResetPlan(plan);
    const Outcome outcome = put(podImage(test::imageBytes(3000)));

    EXPECT_EQ(outcome.failures, 1);
    EXPECT_FALSE(outcome.doneAt);
    EXPECT_EQ(test::podTransferSteps(*detector_), "B");
    EXPECT_EQ(detector_->podApplication().login.refusedLogins, 0);
    EXPECT_TRUE(detector_->podApplication().files.images.empty());
    EXPECT_EQ(log_.count("Invalid product type reported OSTREL_2_CONTROL_POD"), 1);
}

TEST_F(HcuBootloaderFilePutterTest, PodStillInItsBootloaderAfterTheFinalResetFails) {
    plugInPod(PodMode::BOOTLOADER);
    test::SimulatedDetector::ResetPlan plan;
    plan.ignoredResets = 1;
    detector_->setResetPlan(plan);
    const SimBytes image = test::imageBytes(1500);
    const Outcome outcome = put(podImage(image));

    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(test::podTransferSteps(*detector_), "GSA");
    EXPECT_EQ(received(test::simfile::CONTROL_POD), image);
}

TEST_F(HcuBootloaderFilePutterTest, PodOfAnotherTypeFailsAtOnce) {
    plugInPod(PodMode::APPLICATION);
    detector_->podApplication().identity.productType = 161;
    const Outcome outcome = put(podImage(test::imageBytes(10)));

    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(test::podTransferSteps(*detector_), "");
    EXPECT_EQ(log_.count("Invalid product type reported TALVIK_BLUETOOTH_LE_GATEWAY"), 1);
}

// Files that hold no byte give the overall percent nothing to divide: the
// put is refused before anything is sent, not thrown out of a timer.
TEST_F(HcuBootloaderFilePutterTest, FilesWithoutBytesAreRefusedAtTheStart) {
    plugInPod(PodMode::BOOTLOADER);
    HcuBootloaderFilePutter::Files files = podImage({});
    files.push_back({FileId{11001}, folder_.filePath("missing.bin")});
    Outcome outcome;
    start(files, outcome);

    EXPECT_EQ(outcome.failures, 1);
    EXPECT_FALSE(putter_.isBusy());
    EXPECT_EQ(log_.count("totalBytesOfAllFilesToBeSent cannot be zero "), 1);
    EXPECT_TRUE(detector_->requests(test::SimPart::POD).empty());
}

TEST_F(HcuBootloaderFilePutterTest, StartWhileRunningFailsTheSecondCallerOnly) {
    plugInPod(PodMode::BOOTLOADER);
    const SimBytes image = test::imageBytes(2000);
    Outcome first;
    start(podImage(image), first);
    Outcome second;
    start(podImage(image), second);
    EXPECT_EQ(second.failures, 1);

    ASSERT_TRUE(test::runEventsUntil([&] { return first.reports() > 0; }));
    EXPECT_TRUE(first.doneAt);
    EXPECT_EQ(second.reports(), 1);
    EXPECT_EQ(received(test::simfile::CONTROL_POD), image);
}

TEST_F(HcuBootloaderFilePutterTest, UnreachableLocationFails) {
    plugInPod(PodMode::BOOTLOADER);
    Outcome outcome;
    putter_.start(
        relocator(), podImage(test::imageBytes(10)), serialNumber(), "HID::0x1234::0x10a7::/dev/none",
        [&](const QString&) { outcome.doneAt = QString(); }, [](HcuBootloaderFilePutter::Percent) {},
        [&] { ++outcome.failures; }, true);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(log_.count("Failed to establish connection to HID::0x1234::0x10a7::/dev/none"), 1);
}

TEST_F(HcuBootloaderFilePutterTest, EmptyCallbackThrows) {
    const auto none = std::function<void()>();
    EXPECT_THROW(putter_.start(relocator(), {}, "serial", "location", {}, [](HcuBootloaderFilePutter::Percent) {},
                               [] {}, true),
                 std::invalid_argument);
    EXPECT_THROW(putter_.start(relocator(), {}, "serial", "location", [](const QString&) {}, {}, [] {}, true),
                 std::invalid_argument);
    EXPECT_THROW(putter_.start(relocator(), {}, "serial", "location", [](const QString&) {},
                               [](HcuBootloaderFilePutter::Percent) {}, none, true),
                 std::invalid_argument);
    EXPECT_FALSE(putter_.isBusy());
}

}  // namespace
}  // namespace kelo
