#pragma once

#include "IdentificationTestSupport.h"
#include "ScopedPasswordGenerators.h"
#include "kelo/device/DeviceTestSupport.h"

namespace kelo::test {

// The base of the end-to-end tests of the device services and everything
// above them: besides the bus, the test key set and the HID mechanism factory
// it installs the family's password generators, so one plugIn call gives a
// detector the program can log in to.
class DetectorEndToEndTest : public DetectorOnBusTest {
protected:
    DetectorEndToEndTest() : generators_(familyPasswordGenerators()) {}

    // A detector whose parts report what identification accepts.
    std::shared_ptr<SimulatedDetector> plugInIdentifiable(const std::string& path = "/dev/hidraw0",
                                                          PodMode mode = PodMode::APPLICATION) {
        std::shared_ptr<SimulatedDetector> detector = plugIn(path, mode);
        makeIdentifiable(*detector);
        return detector;
    }

    ScopedPasswordGenerators generators_;
};

}  // namespace kelo::test
