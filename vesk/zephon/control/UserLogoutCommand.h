#pragma once

#include <cstdint>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/zephon/control/Command.h"

namespace vesk::zephon::control {

// Logs users out.
// Command 83 (0x53); body, big-endian:
//   SET: users, a bit set of the users to log out (1 << user)
//   RESPONSE: users, a second byte the program does not use
class UserLogoutCommand : public Command {
public:
    static constexpr std::uint16_t ID = 83;

    explicit UserLogoutCommand(Mode kind) : Command(kind, ID) {}

    std::uint8_t users = 0;
    std::uint8_t reserved = 0;

    bool writeBody(Mode kind, EndianInserter& out) const;
    void readBody(Mode kind, PayloadExtractor& in);
};

}  // namespace vesk::zephon::control
