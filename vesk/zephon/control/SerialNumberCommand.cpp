/*
 * Serialises the serial-number command body: only a RESPONSE carries data, the serial-number
 * array. Every other kind writes and reads nothing, and writing always reports success.
 */
#include "vesk/zephon/control/SerialNumberCommand.h"

namespace vesk::zephon::control {

bool SerialNumberCommand::writeBody(Mode kind, EndianInserter& out) const {
    switch (kind) {
    case Mode::RESPONSE:
        out << serialNumber;
        break;
    default:
        break;
    }
    return true;
}

void SerialNumberCommand::readBody(Mode kind, PayloadExtractor& in) {
    switch (kind) {
    case Mode::RESPONSE:
        in >> serialNumber;
        break;
    default:
        break;
    }
}

}  // namespace vesk::zephon::control
