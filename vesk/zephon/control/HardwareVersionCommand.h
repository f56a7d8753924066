#pragma once

#include <cstdint>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/zephon/control/Command.h"

namespace vesk::zephon::control {

// Asks the hardware revision of the component.
// Command 35 (0x23); body, big-endian:
//   RESPONSE: the revision, one byte
class HardwareVersionCommand : public Command {
public:
    static constexpr std::uint16_t ID = 35;

    explicit HardwareVersionCommand(Mode kind) : Command(kind, ID) {}

    std::uint8_t hardwareRevision = 0;

    bool writeBody(Mode kind, EndianInserter& out) const;
    void readBody(Mode kind, PayloadExtractor& in);
};

}  // namespace vesk::zephon::control
