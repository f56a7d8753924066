/*
 * Looks up a password by asking each registered generator in turn and stops at the first one that
 * returns a non-empty vector.
 */
#include "kelo/services/ZephonPasswordGenerator.h"

#include "kelo/core/GlobalRegistry.h"

namespace kelo {

bool findZephonPassword(const vesk::zephon::ProductTypeId& productType, std::vector<std::uint8_t>& password,
                        std::optional<std::uint8_t> model) {
    // With no generators registered the loop does not run, so the password is left empty.
    password.clear();
    for (const auto& generator : GlobalRegistry<ZephonPasswordGenerator>::instance()) {
        // Each answer replaces password, so when every generator answers empty the vector ends
        // empty.
        password = generator->generate(productType, model);
        if (!password.empty()) return true;
    }
    return false;
}

}  // namespace kelo
