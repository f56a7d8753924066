#include "kelo/app/Configurator.h"

#include <vector>

namespace kelo {

namespace {

// Built on first use, so a registration never depends on the order in which
// translation units are initialised.
std::vector<Configurator>& configurators() {
    static std::vector<Configurator> list;
    return list;
}

}  // namespace

void registerConfigurator(const Configurator& configurator) { configurators().push_back(configurator); }

void forEachConfigurator(const std::function<void(const Configurator&)>& visit) {
    if (!visit) throw std::bad_function_call();
    for (const auto& configurator : configurators()) visit(configurator);
}

}  // namespace kelo
