/*
 * Serialises the validity answer: only RESPONSE has a body, the complete flag followed by the
 * 32-bit valid flags and then the valid mask. Other kinds are empty and writing never fails.
 */
#include "vesk/zephon/control/UpgradeableComponentValidityCommand.h"

namespace vesk::zephon::control {

bool UpgradeableComponentValidityCommand::writeBody(Mode kind, EndianInserter& out) const {
    switch (kind) {
    case Mode::RESPONSE:
        out << complete << validFlags << validMask;
        break;
    default:
        break;
    }
    return true;
}

void UpgradeableComponentValidityCommand::readBody(Mode kind, PayloadExtractor& in) {
    switch (kind) {
    case Mode::RESPONSE:
        in >> complete >> validFlags >> validMask;
        break;
    default:
        break;
    }
}

}  // namespace vesk::zephon::control
