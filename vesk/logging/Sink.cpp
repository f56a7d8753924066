/*
 * Keeps a name-to-factory registry that each factory joins in its constructor and leaves in its
 * destructor. createSink looks a name up there and calls that factory's create().
 */
#include "vesk/logging/Sink.h"

namespace vesk::logging {

namespace detail {

// A function-local static, so factories constructed before main in other files find the map
// already built.
std::map<std::string, ManagedSinkFactory*>& sinkFactories() {
    static std::map<std::string, ManagedSinkFactory*> factories;
    return factories;
}

ManagedSinkFactory::ManagedSinkFactory(const char* name) : name_(name == nullptr ? "" : name) {
    sinkFactories()[name_] = this;
}

ManagedSinkFactory::~ManagedSinkFactory() {
    auto& factories = sinkFactories();
    const auto found = factories.find(name_);
    if (found != factories.end() && found->second == this) factories.erase(found);
}

}  // namespace detail

std::unique_ptr<Sink> createSink(const std::string& factoryName) {
    const auto& factories = detail::sinkFactories();
    const auto found = factories.find(factoryName);
    if (found == factories.end()) return nullptr;
    return found->second->create();
}

}  // namespace vesk::logging
