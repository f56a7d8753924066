/*
 * Out-of-line constructor and destructor of the abstract firmware version checker base.
 */
#include "kelo/app/FirmwareVersionChecker.h"

namespace kelo {

FirmwareVersionChecker::FirmwareVersionChecker(QObject* parent) : QObject(parent) {}

FirmwareVersionChecker::~FirmwareVersionChecker() = default;

}  // namespace kelo
