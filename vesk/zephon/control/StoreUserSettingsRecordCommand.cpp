/*
 * Serialises the store-user-settings body by kind: GET and SET carry the three version bytes, and
 * RESPONSE carries the same three followed by two more fields.
 */
#include "vesk/zephon/control/StoreUserSettingsRecordCommand.h"

namespace vesk::zephon::control {

bool StoreUserSettingsRecordCommand::writeBody(Mode kind, EndianInserter& out) const {
    switch (kind) {
    case Mode::GET:
    case Mode::SET:
        out << major << minor << patch;
        break;
    // The supported flag and status come after the version bytes, and readBody takes them in the
    // same order, so a change here must be mirrored there.
    case Mode::RESPONSE:
        out << major << minor << patch << supported << status;
        break;
    default:
        break;
    }
    return true;
}

void StoreUserSettingsRecordCommand::readBody(Mode kind, PayloadExtractor& in) {
    switch (kind) {
    case Mode::GET:
    case Mode::SET:
        in >> major >> minor >> patch;
        break;
    case Mode::RESPONSE:
        in >> major >> minor >> patch >> supported >> status;
        break;
    default:
        break;
    }
}

}  // namespace vesk::zephon::control
