#include "vesk/zephon/control/SoftwareResetToBootloaderCommand.h"

namespace vesk::zephon::control {

// No kind of this command has a body.
bool SoftwareResetToBootloaderCommand::writeBody(Mode, EndianInserter&) const { return true; }

void SoftwareResetToBootloaderCommand::readBody(Mode, PayloadExtractor&) {}

}  // namespace vesk::zephon::control
