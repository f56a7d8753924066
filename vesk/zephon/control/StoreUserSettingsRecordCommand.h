#pragma once

#include <cstdint>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/zephon/control/Command.h"

namespace vesk::zephon::control {

// Asks the device to store its user-settings record for a firmware version.
// Command 105 (0x69); body, big-endian:
//   GET, SET: version major, minor, patch
//   RESPONSE: major, minor, patch, supported (one byte, non-zero is true),
//             status (0 idle, 1 still working, 2 stored, 3 to 5 failed)
class StoreUserSettingsRecordCommand : public Command {
public:
    static constexpr std::uint16_t ID = 105;

    explicit StoreUserSettingsRecordCommand(Mode kind) : Command(kind, ID) {}

    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint8_t patch = 0;
    bool supported = false;
    std::uint8_t status = 0;

    bool writeBody(Mode kind, EndianInserter& out) const;
    void readBody(Mode kind, PayloadExtractor& in);
};

}  // namespace vesk::zephon::control
