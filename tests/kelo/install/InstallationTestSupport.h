#pragma once

#include <QByteArray>
#include <QSharedPointer>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "TalvikTestSupport.h"
#include "fixtures/ScopedRegistry.h"
#include "fixtures/ScopedTimeBase.h"
#include "kelo/catalogue/HcuAndTalvikSystemUpdate.h"
#include "kelo/device/DetectorLocator.h"
#include "kelo/device/HidDetectorLocator.h"
#include "kelo/services/DetectorEndToEndTest.h"
#include "kelo/services/Ostrel2DetectorIdentifier.h"

namespace kelo::test {

// The images of one installation, written into a system update's files.
struct ImageSet {
    QByteArray controlPod;
    QByteArray cpuApp;
    QByteArray cpuNet;
};

// A few chunks of 1024 bytes each, the last one short.
inline ImageSet smallImageSet() {
    return {imageBytes(3 * 1024 + 100, 1), imageBytes(2 * 1024 + 7, 2), imageBytes(1024 + 33, 3)};
}

inline std::unique_ptr<HcuAndTalvikSystemUpdate> makeUpdate(const ImageSet& images, const Version& controlPodVersion,
                                                              const Version& talvikVersion) {
    auto update = std::make_unique<HcuAndTalvikSystemUpdate>(controlPodVersion, talvikVersion);
    writeFile(update->controlPodImage().fileName(), images.controlPod);
    writeFile(update->talvikUpdate().cpuAppImage().fileName(), images.cpuApp);
    writeFile(update->talvikUpdate().cpuNetImage().fileName(), images.cpuNet);
    return update;
}

// A detector of the family on the fake bus, found and identified the way
// the program does: the HID locator for the first product id and an Ostrel2
// identifier without a record file, with the test keys and the family's
// password generators. Waits run on a short time scale.
class InstallationTest : public DetectorEndToEndTest {
protected:
    // Fixed waits and time-outs run this many times faster than in the program.
    static constexpr int TIME_DIVISOR = 50;

    explicit InstallationTest(PodMode mode = PodMode::APPLICATION)
        : timeBase_(TIME_DIVISOR),
          locators_({QSharedPointer<DetectorLocator>(new HidDetectorLocator(MAKER_USB_VENDOR_ID, 0x10A7))}),
          identifiers_({QSharedPointer<DetectorIdentifier>(new Ostrel2DetectorIdentifier(std::nullopt))}),
          detector_(plugInIdentifiable("/dev/hidraw0", mode)) {}

    QString location() const { return hidLocationOf(*detector_); }

    // The identity the program would hand to the updater for the detector as it is now.
    std::unique_ptr<ISystemIdentity> identify() {
        return Ostrel2DetectorIdentifier(std::nullopt).identify(location());
    }

    ScopedTimeBase timeBase_;
    ScopedRegistry<DetectorLocator> locators_;
    ScopedRegistry<DetectorIdentifier> identifiers_;
    std::shared_ptr<SimulatedDetector> detector_;
};

}  // namespace kelo::test
