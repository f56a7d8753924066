#pragma once

#include <cstdint>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/zephon/control/Command.h"
#include "vesk/zephon/control/LpdVector.h"

namespace vesk::zephon::control {

// Opens a login session: the request names the hash algorithm the login
// wants, the answer gives the session id and the challenge.
// Command 81 (0x51); body, big-endian:
//   GET:      hash algorithm (one byte; 1 is SHA-256)
//   RESPONSE: hash algorithm, session id (one byte each), data (the challenge;
//             length in a Data length field, then the bytes)
//   SET:      empty
template <typename Data>
class UserLoginSessionCommand : public Command {
public:
    static constexpr std::uint16_t ID = 81;

    explicit UserLoginSessionCommand(Mode kind) : Command(kind, ID) {}

    std::uint8_t hashAlgorithm = 0;
    std::uint8_t sessionId = 0;
    Data data;

    bool writeBody(Mode kind, EndianInserter& out) const {
        switch (kind) {
        case Mode::GET:
            out << hashAlgorithm;
            return true;
        case Mode::RESPONSE:
            out << hashAlgorithm << sessionId;
            return data.write(out);
        default:
            return true;
        }
    }

    void readBody(Mode kind, PayloadExtractor& in) {
        switch (kind) {
        case Mode::GET:
            in >> hashAlgorithm;
            break;
        case Mode::RESPONSE:
            in >> hashAlgorithm >> sessionId;
            data.read(in);
            break;
        default:
            break;
        }
    }
};

}  // namespace vesk::zephon::control
