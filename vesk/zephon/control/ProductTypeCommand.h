#pragma once

#include <cstdint>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/zephon/ProductTypeId.h"
#include "vesk/zephon/control/Command.h"

namespace vesk::zephon::control {

// Asks the product type of the component that answers.
// Command 20 (0x14); body, big-endian:
//   RESPONSE: product type, then two further 16-bit fields the program reads
//             and does not use
class ProductTypeCommand : public Command {
public:
    static constexpr std::uint16_t ID = 20;

    explicit ProductTypeCommand(Mode kind) : Command(kind, ID) {}

    ProductTypeId productType = ProductTypeId{0};
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;

    bool writeBody(Mode kind, EndianInserter& out) const;
    void readBody(Mode kind, PayloadExtractor& in);
};

}  // namespace vesk::zephon::control
