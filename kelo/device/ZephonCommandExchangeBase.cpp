/*
 * Defines the base's constructor and destructor out of line, both defaulted.
 */
#include "kelo/device/ZephonCommandExchangeBase.h"

namespace kelo {

ZephonCommandExchangeBase::ZephonCommandExchangeBase() = default;

ZephonCommandExchangeBase::~ZephonCommandExchangeBase() = default;

}  // namespace kelo
