#pragma once

#include <cstdint>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/zephon/control/Command.h"
#include "vesk/zephon/control/LpdVector.h"

namespace vesk::zephon::control {

// Logs a user in with the answer to the challenge of a login session.
// Command 80 (0x50); body, big-endian:
//   SET, RESPONSE: session id, user (one byte each), data (the answer; length
//                  in a Data length field, then the bytes)
//   GET:           empty
template <typename Data>
class UserLoginCommand : public Command {
public:
    static constexpr std::uint16_t ID = 80;

    explicit UserLoginCommand(Mode kind) : Command(kind, ID) {}

    std::uint8_t sessionId = 0;
    std::uint8_t user = 0;
    Data data;

    bool writeBody(Mode kind, EndianInserter& out) const {
        switch (kind) {
        case Mode::SET:
        case Mode::RESPONSE:
            out << sessionId << user;
            return data.write(out);
        default:
            return true;
        }
    }

    void readBody(Mode kind, PayloadExtractor& in) {
        switch (kind) {
        case Mode::SET:
        case Mode::RESPONSE:
            in >> sessionId >> user;
            data.read(in);
            break;
        default:
            break;
        }
    }
};

}  // namespace vesk::zephon::control
