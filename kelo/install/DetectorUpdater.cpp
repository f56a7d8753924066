#include "kelo/install/DetectorUpdater.h"

namespace kelo {

// UpdaterStatus is declared to the meta-type system, so moc registers it under
// "kelo::UpdaterStatus" the first time the argument types of finished are asked
// for, and finished can travel over queued connections too.
DetectorUpdater::DetectorUpdater() = default;

DetectorUpdater::~DetectorUpdater() = default;

}  // namespace kelo
