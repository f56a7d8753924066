/*
 * Writes and reads a RESPONSE body: the product type as 16 bits, then the two reserved fields as
 * they stand.
 */
#include "vesk/zephon/control/ProductTypeCommand.h"

namespace vesk::zephon::control {

bool ProductTypeCommand::writeBody(Mode kind, EndianInserter& out) const {
    switch (kind) {
    case Mode::RESPONSE:
        out << static_cast<std::uint16_t>(productType) << reserved1 << reserved2;
        break;
    default:
        break;
    }
    return true;
}

void ProductTypeCommand::readBody(Mode kind, PayloadExtractor& in) {
    switch (kind) {
    case Mode::RESPONSE: {
        // The raw value is read first because the device may send a number that no listed type
        // has; productTypeName reports those as invalid.
        std::uint16_t type = 0;
        in >> type >> reserved1 >> reserved2;
        productType = ProductTypeId{type};
        break;
    }
    default:
        break;
    }
}

}  // namespace vesk::zephon::control
