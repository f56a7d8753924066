/*
 * Writes and reads the one-byte model that only RESPONSE bodies carry; requests and other kinds
 * have no body.
 */
#include "vesk/zephon/control/ProductModelCommand.h"

namespace vesk::zephon::control {

bool ProductModelCommand::writeBody(Mode kind, EndianInserter& out) const {
    switch (kind) {
    case Mode::RESPONSE:
        out << productModel;
        break;
    default:
        break;
    }
    // A single byte cannot be refused, so the result is always true.
    return true;
}

void ProductModelCommand::readBody(Mode kind, PayloadExtractor& in) {
    switch (kind) {
    case Mode::RESPONSE:
        in >> productModel;
        break;
    default:
        break;
    }
}

}  // namespace vesk::zephon::control
