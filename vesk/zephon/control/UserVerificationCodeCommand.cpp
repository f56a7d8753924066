/*
 * Serialises the verification-code answer: only RESPONSE has a body, the single 32-bit code. Other
 * kinds leave the stream untouched, and writeBody always returns true.
 */
#include "vesk/zephon/control/UserVerificationCodeCommand.h"

namespace vesk::zephon::control {

bool UserVerificationCodeCommand::writeBody(Mode kind, EndianInserter& out) const {
    switch (kind) {
    case Mode::RESPONSE:
        out << userVerificationCode;
        break;
    default:
        break;
    }
    return true;
}

void UserVerificationCodeCommand::readBody(Mode kind, PayloadExtractor& in) {
    switch (kind) {
    case Mode::RESPONSE:
        in >> userVerificationCode;
        break;
    default:
        break;
    }
}

}  // namespace vesk::zephon::control
