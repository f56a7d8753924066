#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

// Knows the operator login password of some device parts. The configurator
// registers one generator per product family in the global registry; the
// login looks a part's password up there (findZephonPassword).
//
// A password is a secret: generators hand it out in a new vector on every
// call and never log or show it. They may log which password they chose.
class ZephonPasswordGenerator {
public:
    virtual ~ZephonPasswordGenerator() = default;

    // The 16 password bytes for the product type (and model, for parts that
    // come in several models), or an empty vector when this generator has no
    // password for them.
    virtual std::vector<std::uint8_t> generate(vesk::zephon::ProductTypeId productType,
                                               std::optional<std::uint8_t> model) const = 0;
};

// Asks the registered generators in registration order and takes the first
// password one of them gives. False, with password empty, when none does (or
// none is registered).
bool findZephonPassword(const vesk::zephon::ProductTypeId& productType, std::vector<std::uint8_t>& password,
                        std::optional<std::uint8_t> model = std::nullopt);

}  // namespace kelo
