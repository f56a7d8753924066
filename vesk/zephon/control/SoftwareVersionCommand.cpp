/*
 * Serialises the software-version body for RESPONSE only, as major, minor, patch, then the
 * reserved field. writeBody and readBody keep the same order; other kinds have no body and writing
 * never fails.
 */
#include "vesk/zephon/control/SoftwareVersionCommand.h"

namespace vesk::zephon::control {

bool SoftwareVersionCommand::writeBody(Mode kind, EndianInserter& out) const {
    switch (kind) {
    case Mode::RESPONSE:
        out << major << minor << patch << reserved;
        break;
    default:
        break;
    }
    return true;
}

void SoftwareVersionCommand::readBody(Mode kind, PayloadExtractor& in) {
    switch (kind) {
    case Mode::RESPONSE:
        in >> major >> minor >> patch >> reserved;
        break;
    default:
        break;
    }
}

}  // namespace vesk::zephon::control
