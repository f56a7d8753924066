#pragma once

#include <cstdint>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/zephon/control/Command.h"

namespace vesk::zephon::control {

// Asks the product model of the detector.
// Command 110 (0x6E); body, big-endian:
//   RESPONSE: the model, one byte
class ProductModelCommand : public Command {
public:
    static constexpr std::uint16_t ID = 110;

    explicit ProductModelCommand(Mode kind) : Command(kind, ID) {}

    std::uint8_t productModel = 0;

    bool writeBody(Mode kind, EndianInserter& out) const;
    void readBody(Mode kind, PayloadExtractor& in);
};

}  // namespace vesk::zephon::control
