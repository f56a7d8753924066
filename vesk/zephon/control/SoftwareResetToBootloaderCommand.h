#pragma once

#include <cstdint>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/zephon/control/Command.h"

namespace vesk::zephon::control {

// Restarts the component into its bootloader.
// Command 19 (0x13); body, big-endian:
//   no body for any kind
class SoftwareResetToBootloaderCommand : public Command {
public:
    static constexpr std::uint16_t ID = 19;

    explicit SoftwareResetToBootloaderCommand(Mode kind) : Command(kind, ID) {}

    bool writeBody(Mode kind, EndianInserter& out) const;
    void readBody(Mode kind, PayloadExtractor& in);
};

}  // namespace vesk::zephon::control
