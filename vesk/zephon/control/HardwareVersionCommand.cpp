/*
 * Writes and reads the one-byte revision that only a RESPONSE body carries; every other kind has
 * an empty body.
 */
#include "vesk/zephon/control/HardwareVersionCommand.h"

namespace vesk::zephon::control {

bool HardwareVersionCommand::writeBody(Mode kind, EndianInserter& out) const {
    switch (kind) {
    case Mode::RESPONSE:
        out << hardwareRevision;
        break;
    default:
        break;
    }
    // There is no length field to overflow, so the result is true for every kind.
    return true;
}

void HardwareVersionCommand::readBody(Mode kind, PayloadExtractor& in) {
    switch (kind) {
    case Mode::RESPONSE:
        in >> hardwareRevision;
        break;
    default:
        break;
    }
}

}  // namespace vesk::zephon::control
