#pragma once

#include <cstdint>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/zephon/control/Command.h"

namespace vesk::zephon::control {

// Asks which users are logged in.
// Command 82 (0x52); body, big-endian:
//   RESPONSE: hash algorithm (1 is SHA-256), logged-in users (bit n set when
// user n is logged in), a third byte the program does not use
class UserLoginStatusCommand : public Command {
public:
    static constexpr std::uint16_t ID = 82;

    explicit UserLoginStatusCommand(Mode kind) : Command(kind, ID) {}

    std::uint8_t hashAlgorithm = 0;
    std::uint8_t loggedInUsers = 0;
    std::uint8_t reserved = 0;

    bool writeBody(Mode kind, EndianInserter& out) const;
    void readBody(Mode kind, PayloadExtractor& in);
};

}  // namespace vesk::zephon::control
