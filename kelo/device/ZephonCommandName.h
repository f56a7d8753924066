/*
 * Gives each command that a command exchange may run a display name for its log lines, through one
 * explicit specialisation per command. The primary template is declared but never defined, so an
 * exchange of any other command fails at compile time. The macro below writes the specialisations
 * and is undefined at the end, so it does not reach files that include this one.
 */
#pragma once

#include "vesk/zephon/control/FilePutLpdCommand.h"
#include "vesk/zephon/control/HardwareVersionCommand.h"
#include "vesk/zephon/control/IndicateFirmwareUpgradeCommand.h"
#include "vesk/zephon/control/LpdVector.h"
#include "vesk/zephon/control/ProductModelCommand.h"
#include "vesk/zephon/control/ProductTypeCommand.h"
#include "vesk/zephon/control/SerialNumberCommand.h"
#include "vesk/zephon/control/SoftwareResetCommand.h"
#include "vesk/zephon/control/SoftwareResetToBootloaderCommand.h"
#include "vesk/zephon/control/SoftwareVersionCommand.h"
#include "vesk/zephon/control/StoreUserSettingsRecordCommand.h"
#include "vesk/zephon/control/UpgradeableComponentValidityCommand.h"
#include "vesk/zephon/control/UserVerificationCodeCommand.h"

namespace kelo {

// The name a command exchange writes into its log lines. Only the commands
// that are exchanged one request at a time have one; an exchange of any other
// command does not compile.
template <class Command>
struct ZephonCommandName;

// COMMAND is written inside vesk::zephon::control, so a template argument must name its own
// namespace in full. The value is constexpr so that displayName() can return it at compile time.
#define KELO_ZEPHON_COMMAND_NAME(COMMAND, NAME)       \
    template <>                                       \
    struct ZephonCommandName<vesk::zephon::control::COMMAND> { \
        static constexpr const char* value = NAME;    \
    };

// FilePutLpdCommand is named only for an LpdVector of unsigned short, and any other argument has
// no name. The argument holds no top-level comma, so it reaches the macro as one argument.
KELO_ZEPHON_COMMAND_NAME(FilePutLpdCommand<vesk::zephon::control::LpdVector<unsigned short>>, "File Put LPD")
KELO_ZEPHON_COMMAND_NAME(ProductTypeCommand, "Product Type")
KELO_ZEPHON_COMMAND_NAME(ProductModelCommand, "Product Model")
KELO_ZEPHON_COMMAND_NAME(SerialNumberCommand, "Serial Number")
KELO_ZEPHON_COMMAND_NAME(SoftwareResetCommand, "Software Reset")
KELO_ZEPHON_COMMAND_NAME(HardwareVersionCommand, "Hardware Version")
KELO_ZEPHON_COMMAND_NAME(SoftwareVersionCommand, "Software Version")
KELO_ZEPHON_COMMAND_NAME(UserVerificationCodeCommand, "User Verification Code")
KELO_ZEPHON_COMMAND_NAME(IndicateFirmwareUpgradeCommand, "Indicate Firmware Upgrade")
KELO_ZEPHON_COMMAND_NAME(StoreUserSettingsRecordCommand, "Store User Settings Record")
KELO_ZEPHON_COMMAND_NAME(SoftwareResetToBootloaderCommand, "Software Reset to Bootloader")
KELO_ZEPHON_COMMAND_NAME(UpgradeableComponentValidityCommand, "Upgradeable Component Validity")

#undef KELO_ZEPHON_COMMAND_NAME

}  // namespace kelo
