#pragma once

#include <array>
#include <cstdint>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/zephon/control/Command.h"

namespace vesk::zephon::control {

// Asks the serial number of the component.
// Command 17 (0x11); body, big-endian:
//   RESPONSE: the serial number, 16 raw bytes
class SerialNumberCommand : public Command {
public:
    static constexpr std::uint16_t ID = 17;

    explicit SerialNumberCommand(Mode kind) : Command(kind, ID) {}

    std::array<std::uint8_t, 16> serialNumber{};

    bool writeBody(Mode kind, EndianInserter& out) const;
    void readBody(Mode kind, PayloadExtractor& in);
};

}  // namespace vesk::zephon::control
