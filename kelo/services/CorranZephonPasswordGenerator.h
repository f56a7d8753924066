#pragma once

#include "kelo/services/ZephonPasswordGenerator.h"

namespace kelo {

// The operator passwords of the Talvik Bluetooth gateway module (161), one
// per model of the detector it is built into (models 1 to 4).
class CorranZephonPasswordGenerator : public ZephonPasswordGenerator {
public:
    std::vector<std::uint8_t> generate(vesk::zephon::ProductTypeId productType,
                                       std::optional<std::uint8_t> model) const override;
};

}  // namespace kelo
