#pragma once

#include <functional>

#include "kelo/app/ApplicationConfiguration.h"

namespace kelo {

// Registers one detector family's implementations in the global registries.
// Configurators enter a process-wide list from static initialisers and start-up
// runs each once, in registration order, before any registry is read.
using Configurator = std::function<void(const ApplicationConfiguration&)>;

void registerConfigurator(const Configurator& configurator);

// Calls visit with every registered configurator in registration order. An
// empty visitor, or an empty entry called by it, throws std::bad_function_call.
void forEachConfigurator(const std::function<void(const Configurator&)>& visit);

}  // namespace kelo
