#include "SimulatedRun.h"

namespace kelo::test {

FamilyPackage simulatedRunPackage() {
    FamilyPackage package;
    package.controlPodVersion = Version(1, 79, 4);
    package.talvikVersion = Version(3, 2, 1);
    package.controlPodHardwareMask = 1u << 2;
    package.talvikHardwareMask = 1u << 3;
    // a few chunks of 1024 bytes each, the last one short
    package.controlPodLength = 4 * 1024 + 55;
    package.cpuAppLength = 2 * 1024 + 9;
    package.cpuNetLength = 1024 + 300;
    package.seed = 7;
    return package;
}

}  // namespace kelo::test
