/*
 * Tests that MdSoftwareDetectorVersionChecker judges an Ostrel2SystemIdentity by its control pod
 * software version, and only for the detector type the checker was built with. Each test builds
 * identities through identityOf, calls checkSupport, and uses LogCapture to see which cases write
 * a log line. Detectors of another type come out NOT_APPLICABLE. A pod of the checker's type that
 * has no version logs one critical message. A checker with a default highest version accepts every
 * detector of its type.
 */
#include "kelo/services/MdSoftwareDetectorVersionChecker.h"

#include <gtest/gtest.h>

#include "fixtures/LogCapture.h"
#include "kelo/services/Ostrel2SystemIdentity.h"

namespace kelo {
namespace {

// A missing control pod version stands for a pod met in its bootloader, so the product type
// switches to OSTREL_2_BOOTLOADER. The Talvik version has its own default of 2.0.0 so that tests
// can vary it separately.
Ostrel2SystemIdentity identityOf(DetectorType type, std::optional<Version> controlPodVersion,
                                 Version talvikVersion = Version{2, 0, 0}) {
    HcuComponentIdentity pod;
    pod.softwareVersion = controlPodVersion;
    pod.productType = controlPodVersion ? vesk::zephon::ProductTypeId::OSTREL_2_CONTROL_POD
                                      : vesk::zephon::ProductTypeId::OSTREL_2_BOOTLOADER;
    pod.serialNumber = QStringLiteral("CP-0001");
    pod.detectorType = type;
    TalvikComponentIdentity talvik;
    talvik.softwareVersion = talvikVersion;
    return Ostrel2SystemIdentity(talvik, pod, type);
}

TEST(MdSoftwareDetectorVersionCheckerTest, JudgesTheControlPodVersionOfItsType) {
    const MdSoftwareDetectorVersionChecker checker(DetectorType::OSTREL2_MODEL_1, Version{1, 79, 0});
    // The expected values are plain ints. 2 is what SUPPORTED compares to, since the highest
    // version 1.79.0 gets it here and SUPPORTED below. 0 is NOT_APPLICABLE, as the other-type
    // cases show. 1 is what every version above 1.79.0 gets. 1.78.255 still gets 2, so major and
    // minor count before patch.
    struct Case {
        const char* name;
        DetectorType type;
        std::optional<Version> controlPod;
        int expected;
    } cases[] = {
        {"the highest supported", DetectorType::OSTREL2_MODEL_1, Version{1, 79, 0}, 2},
        {"one patch newer", DetectorType::OSTREL2_MODEL_1, Version{1, 79, 1}, 1},
        {"one minor newer", DetectorType::OSTREL2_MODEL_1, Version{1, 80, 0}, 1},
        {"one major newer", DetectorType::OSTREL2_MODEL_1, Version{2, 0, 0}, 1},
        {"older, high patch", DetectorType::OSTREL2_MODEL_1, Version{1, 78, 255}, 2},
        {"much older", DetectorType::OSTREL2_MODEL_1, Version{0, 0, 0}, 2},
        {"another type", DetectorType::OSTREL2_MODEL_2, Version{9, 9, 9}, 0},
        {"another type without version", DetectorType::OSTREL2_MODEL_2, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        EXPECT_EQ(checker.checkSupport(identityOf(c.type, c.controlPod)), c.expected) << c.name;
        // None of these outcomes may log; only the bootloader case tested next writes a line.
        EXPECT_TRUE(log.messages().isEmpty()) << c.name;
    }
}

TEST(MdSoftwareDetectorVersionCheckerTest, PodMetInItsBootloaderCannotBeJudged) {
    const MdSoftwareDetectorVersionChecker checker(DetectorType::OSTREL2_MODEL_1, Version{1, 79, 0});
    test::LogCapture log;
    EXPECT_EQ(checker.checkSupport(identityOf(DetectorType::OSTREL2_MODEL_1, std::nullopt)),
              DetectorVersionChecker::NOT_APPLICABLE);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first().type, QtCriticalMsg);
    EXPECT_EQ(log.messages().first().text,
              QStringLiteral("Expected to find a Control Pod version for system KORVEX 700"));
}

TEST(MdSoftwareDetectorVersionCheckerTest, NoHighestVersionSupportsEveryDetectorOfItsType) {
    // A default-constructed highest version sets no upper limit. Even 255.255.255 and a missing
    // pod version pass for its own type without a log line, while another type stays
    // NOT_APPLICABLE.
    const MdSoftwareDetectorVersionChecker checker(DetectorType::OSTREL2_MODEL_2, Version{});
    test::LogCapture log;
    EXPECT_EQ(checker.checkSupport(identityOf(DetectorType::OSTREL2_MODEL_2, Version{255, 255, 255})),
              DetectorVersionChecker::SUPPORTED);
    EXPECT_EQ(checker.checkSupport(identityOf(DetectorType::OSTREL2_MODEL_2, std::nullopt)),
              DetectorVersionChecker::SUPPORTED);
    EXPECT_EQ(checker.checkSupport(identityOf(DetectorType::OSTREL2_MODEL_1, Version{1, 0, 0})),
              DetectorVersionChecker::NOT_APPLICABLE);
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST(MdSoftwareDetectorVersionCheckerTest, TalvikVersionPlaysNoPart) {
    const MdSoftwareDetectorVersionChecker checker(DetectorType::OSTREL2_MODEL_1, Version{1, 79, 0});
    // A Talvik version of 9.0.0, far above the limit, still leaves the result SUPPORTED because
    // only the pod version is compared.
    EXPECT_EQ(checker.checkSupport(
                  identityOf(DetectorType::OSTREL2_MODEL_1, Version{1, 79, 0}, Version{9, 0, 0})),
              DetectorVersionChecker::SUPPORTED);
}

}  // namespace
}  // namespace kelo
