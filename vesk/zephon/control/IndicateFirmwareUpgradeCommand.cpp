/*
 * Handles the upgrade-indication body: a SET carries only the requested flag, a RESPONSE adds the
 * device's two answers, and other kinds have no body.
 */
#include "vesk/zephon/control/IndicateFirmwareUpgradeCommand.h"

namespace vesk::zephon::control {

bool IndicateFirmwareUpgradeCommand::writeBody(Mode kind, EndianInserter& out) const {
    switch (kind) {
    case Mode::SET:
        out << indicate;
        break;
    case Mode::RESPONSE:
        // The order must match readBody: indicate, upgrade possible, indication state.
        out << indicate << upgradePossible << indicationState;
        break;
    default:
        break;
    }
    return true;
}

void IndicateFirmwareUpgradeCommand::readBody(Mode kind, PayloadExtractor& in) {
    switch (kind) {
    case Mode::SET:
        in >> indicate;
        break;
    case Mode::RESPONSE:
        in >> indicate >> upgradePossible >> indicationState;
        break;
    default:
        break;
    }
}

}  // namespace vesk::zephon::control
