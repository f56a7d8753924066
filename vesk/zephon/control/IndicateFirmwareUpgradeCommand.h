#pragma once

#include <cstdint>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/zephon/control/Command.h"

namespace vesk::zephon::control {

// Asks the device to show that a firmware upgrade is under way.
// Command 114 (0x72); body, big-endian:
//   SET: indicate, the requested state
//   RESPONSE: indicate, upgrade possible, the indication state the device reports
class IndicateFirmwareUpgradeCommand : public Command {
public:
    static constexpr std::uint16_t ID = 114;

    explicit IndicateFirmwareUpgradeCommand(Mode kind) : Command(kind, ID) {}

    bool indicate = false;
    bool upgradePossible = false;
    bool indicationState = false;

    bool writeBody(Mode kind, EndianInserter& out) const;
    void readBody(Mode kind, PayloadExtractor& in);
};

}  // namespace vesk::zephon::control
