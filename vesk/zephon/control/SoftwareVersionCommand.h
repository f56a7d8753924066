#pragma once

#include <cstdint>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/zephon/control/Command.h"

namespace vesk::zephon::control {

// Asks the software version of the component that answers.
// Command 3 (0x03); body, big-endian:
//   RESPONSE: major, minor, patch (one byte each), a further 16-bit field
// the program reads and does not use.
class SoftwareVersionCommand : public Command {
public:
    static constexpr std::uint16_t ID = 3;

    explicit SoftwareVersionCommand(Mode kind) : Command(kind, ID) {}

    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint8_t patch = 0;
    std::uint16_t reserved = 0;

    bool writeBody(Mode kind, EndianInserter& out) const;
    void readBody(Mode kind, PayloadExtractor& in);
};

}  // namespace vesk::zephon::control
