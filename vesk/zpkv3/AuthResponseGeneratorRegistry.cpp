#include "vesk/zpkv3/AuthResponseGeneratorRegistry.h"

namespace vesk::zpkv3 {

// The function-local static is built on first use, so static initialisers in other files can
// register rows before main runs.
AuthResponseGeneratorRegistry& authResponseGeneratorRegistry() {
    static AuthResponseGeneratorRegistry registry;
    return registry;
}

std::shared_ptr<AuthResponseGenerator> makeAuthResponseGenerator(const BlockId& blockId) {
    const AuthResponseGeneratorRegistry& registry = authResponseGeneratorRegistry();
    const auto row = registry.find(blockId);
    // A missing row and a row holding an empty factory both give an empty pointer, rather than
    // calling an empty std::function, which would throw.
    if (row == registry.end() || !row->second) return nullptr;
    return row->second();
}

}  // namespace vesk::zpkv3
