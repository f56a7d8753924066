/*
 * Serialises the login-status answer: RESPONSE alone carries three single bytes, in the order hash
 * algorithm, logged-in users bit set, reserved. Other kinds read and write nothing, and writing
 * never fails.
 */
#include "vesk/zephon/control/UserLoginStatusCommand.h"

namespace vesk::zephon::control {

bool UserLoginStatusCommand::writeBody(Mode kind, EndianInserter& out) const {
    switch (kind) {
    case Mode::RESPONSE:
        out << hashAlgorithm << loggedInUsers << reserved;
        break;
    default:
        break;
    }
    return true;
}

void UserLoginStatusCommand::readBody(Mode kind, PayloadExtractor& in) {
    switch (kind) {
    case Mode::RESPONSE:
        in >> hashAlgorithm >> loggedInUsers >> reserved;
        break;
    default:
        break;
    }
}

}  // namespace vesk::zephon::control
