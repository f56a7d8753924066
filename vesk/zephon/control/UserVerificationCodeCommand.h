#pragma once

#include <cstdint>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/zephon/control/Command.h"

namespace vesk::zephon::control {

// Asks the user verification code of the detector.
// Command 56 (0x38); body, big-endian:
//   RESPONSE: the code, 32 bits
class UserVerificationCodeCommand : public Command {
public:
    static constexpr std::uint16_t ID = 56;

    explicit UserVerificationCodeCommand(Mode kind) : Command(kind, ID) {}

    std::uint32_t userVerificationCode = 0;

    bool writeBody(Mode kind, EndianInserter& out) const;
    void readBody(Mode kind, PayloadExtractor& in);
};

}  // namespace vesk::zephon::control
