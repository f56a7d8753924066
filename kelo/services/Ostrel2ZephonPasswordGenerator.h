#pragma once

#include "kelo/services/ZephonPasswordGenerator.h"

namespace kelo {

// The operator passwords of the Ostrel2 control pod, in its bootloader (151)
// and in its application (152). The pod has one model, so the model is not
// looked at.
class Ostrel2ZephonPasswordGenerator : public ZephonPasswordGenerator {
public:
    std::vector<std::uint8_t> generate(vesk::zephon::ProductTypeId productType,
                                       std::optional<std::uint8_t> model) const override;
};

}  // namespace kelo
