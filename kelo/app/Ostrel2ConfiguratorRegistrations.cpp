#include "kelo/app/Configurator.h"
#include "kelo/app/Ostrel2Configurator.h"

namespace {

// The build's only detector family.
const bool ostrel2Registered = [] {
    kelo::registerConfigurator(kelo::Configurator(&kelo::configureOstrel2));
    return true;
}();

}  // namespace
