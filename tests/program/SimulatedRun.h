#pragma once

#include "fixtures/FamilyPackage.h"

namespace kelo::test {

// What the test-only build of the program and the test that runs it agree
// on: the package the test puts into the firmware folder beside the
// executable, made to fit the simulated detector that the build plugs in
// (control pod of type 17 on hardware 2 at 1.78.2, Talvik sub-system on
// hardware 3 at 3.1.0), and the lines the build's driver logs.
FamilyPackage simulatedRunPackage();

inline constexpr const char* simulatedRunPrefix = "Simulated run:";
inline constexpr const char* simulatedRunInstallPressed = "Simulated run: INSTALL pressed";
inline constexpr const char* simulatedRunImagesReceived = "Simulated run: the detector holds the package's images";
inline constexpr const char* simulatedRunQuitPressed = "Simulated run: QUIT pressed";
inline constexpr const char* simulatedRunSignalSent = "Simulated run: stop signal sent";
// Followed by a signal number: the build sends itself that signal during the
// control-pod transfer.
inline constexpr const char* simulatedRunStopArgument = "--simulated-run-stop-signal";
// Followed by a count: at the control pod's first chunk the build sends
// itself that many SIGTERM from a thread in a tight loop, faster than its
// event loop could read them, and answers the chunk once all are sent.
inline constexpr const char* simulatedRunFloodArgument = "--simulated-run-stop-flood";
inline constexpr const char* simulatedRunFloodSent = "Simulated run: a flood of stop signals sent";

}  // namespace kelo::test
