#pragma once

#include <QSharedPointer>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

#include "fixtures/EventLoop.h"
#include "fixtures/ImageFiles.h"
#include "fixtures/ScopedRegistry.h"
#include "fixtures/ScopedTimeBase.h"
#include "fixtures/SimulatedTraffic.h"
#include "kelo/device/HidDetectorLocator.h"
#include "kelo/services/DetectorEndToEndTest.h"
#include "kelo/services/DirectConnectionComponentRelocator.h"
#include "kelo/services/Ostrel2DetectorIdentifier.h"
#include "kelo/services/SerialNumberGetter.h"

namespace kelo::test {

// The installation's operations against the simulated detector as they meet
// it in the program: the HID locator and the family's identifier registered
// for relocation, a relocator as the updater builds it, and the program's
// delays on a scale fifty times shorter.
class OperationEndToEndTest : public DetectorEndToEndTest {
protected:
    // Fixed waits and time-outs run this many times faster than in the program.
    static constexpr int TIME_DIVISOR = 50;

    std::shared_ptr<SimulatedDetector> plugInPod(PodMode mode, const std::string& path = "/dev/hidraw0") {
        detector_ = plugInIdentifiable(path, mode);
        return detector_;
    }

    QString location() const { return hidLocationOf(*detector_); }
    QString serialNumber() const {
        return SerialNumberGetter::serialNumberText(detector_->podApplication().identity.serialNumber);
    }
    static std::shared_ptr<IComponentRelocator> relocator() {
        return std::make_shared<DirectConnectionComponentRelocator>(30, 250, 0);
    }

    // Enumerates the bus as a detector search does, until the detector is
    // back or `searches` have passed.
    void searchUntilPresent(int searches = 10) {
        HidDetectorLocator locator(MAKER_USB_VENDOR_ID, DETECTOR_PRODUCT_ID);
        for (int search = 0; search < searches && !detector_->present(); ++search) locator.locate();
    }

    // How many requests of a command the pod got in each mode.
    int podRequests(std::uint16_t commandId) const { return detector_->requestCount(SimPart::POD, commandId); }

    ScopedTimeBase timeBase_{TIME_DIVISOR};
    ScopedRegistry<DetectorLocator> locators_{
        {QSharedPointer<DetectorLocator>(new HidDetectorLocator(MAKER_USB_VENDOR_ID, DETECTOR_PRODUCT_ID))}};
    ScopedRegistry<DetectorIdentifier> identifiers_{
        {QSharedPointer<DetectorIdentifier>(new Ostrel2DetectorIdentifier(std::nullopt))}};
    QTemporaryDir folder_;
    std::shared_ptr<SimulatedDetector> detector_;
};

}  // namespace kelo::test
