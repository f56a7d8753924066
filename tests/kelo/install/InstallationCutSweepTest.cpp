// The control-pod transfer cut at every chunk of a small image: the pod
// drops off the bus after taking the chunk and comes back in its bootloader.
// Whatever the cut, the installation ends with one report, success or
// failure, and the next installation puts the whole image.

#include <gtest/gtest.h>

#include <vector>

#include "InstallationTest.h"

namespace kelo {
namespace {

using test::ImageSet;
using test::SimFileStore;

const ImageSet IMAGES = test::smallImageSet();

// The offset of every packet of the control-pod image: each chunk, then the
// end-of-file packet.
std::vector<std::uint32_t> packetOffsets() {
    std::vector<std::uint32_t> offsets;
    for (std::size_t offset = 0; offset < IMAGES.controlPod.size(); offset += 1024) {
        offsets.push_back(static_cast<std::uint32_t>(offset));
    }
    offsets.push_back(static_cast<std::uint32_t>(IMAGES.controlPod.size()));
    return offsets;
}

class InstallationCutSweepTest : public test::InstallationTest,
                                 public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(InstallationCutSweepTest, EndsWithOneReportAndTheNextInstallationPutsTheWholeImage) {
    detector_->podBootloader().files.failChunk(test::simfile::CONTROL_POD, GetParam(), SimFileStore::Fault::VANISH);

    const std::vector<UpdaterStatus> cut = install(IMAGES);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_TRUE(cut.front() == UpdaterStatus::SUCCESS || cut.front() == UpdaterStatus::FAILURE);

    EXPECT_EQ(install(IMAGES), std::vector<UpdaterStatus>{UpdaterStatus::SUCCESS});
    expectReceived(IMAGES);
}

INSTANTIATE_TEST_SUITE_P(EveryPacket, InstallationCutSweepTest, ::testing::ValuesIn(packetOffsets()),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "AtOffset" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace kelo
