#include "vesk/zephon/control/SoftwareResetCommand.h"

namespace vesk::zephon::control {

// No kind of this command has a body.
bool SoftwareResetCommand::writeBody(Mode, EndianInserter&) const { return true; }

void SoftwareResetCommand::readBody(Mode, PayloadExtractor&) {}

}  // namespace vesk::zephon::control
