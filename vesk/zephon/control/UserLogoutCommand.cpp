/*
 * Serialises the logout body: SET carries only the users bit set, and RESPONSE adds the reserved
 * byte after it. Both methods follow the same order for each kind, and any other kind has no body.
 */
#include "vesk/zephon/control/UserLogoutCommand.h"

namespace vesk::zephon::control {

bool UserLogoutCommand::writeBody(Mode kind, EndianInserter& out) const {
    switch (kind) {
    case Mode::SET:
        out << users;
        break;
    case Mode::RESPONSE:
        out << users << reserved;
        break;
    default:
        break;
    }
    return true;
}

void UserLogoutCommand::readBody(Mode kind, PayloadExtractor& in) {
    switch (kind) {
    case Mode::SET:
        in >> users;
        break;
    case Mode::RESPONSE:
        in >> users >> reserved;
        break;
    default:
        break;
    }
}

}  // namespace vesk::zephon::control
