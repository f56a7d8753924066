#pragma once

#include <cstdint>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/zephon/control/Command.h"

namespace vesk::zephon::control {

// Asks whether the upgradeable components hold valid images.
// Command 111 (0x6F); body, big-endian:
//   RESPONSE: complete (the device has finished its check), valid flags and
//             valid mask (bit sets over the upgradeable components, 32 bits each)
class UpgradeableComponentValidityCommand : public Command {
public:
    static constexpr std::uint16_t ID = 111;

    explicit UpgradeableComponentValidityCommand(Mode kind) : Command(kind, ID) {}

    bool complete = false;
    std::uint32_t validFlags = 0;
    std::uint32_t validMask = 0;

    bool writeBody(Mode kind, EndianInserter& out) const;
    void readBody(Mode kind, PayloadExtractor& in);
};

}  // namespace vesk::zephon::control
