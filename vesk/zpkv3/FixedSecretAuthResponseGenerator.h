#pragma once

#include <string>

#include "vesk/zpkv3/AuthResponseGenerator.h"

namespace vesk::zpkv3 {

// The response is SHA-256 over key label, challenge and fixed secret, fed in
// that order with no separators or terminators. Keeps no state between calls.
class FixedSecretAuthResponseGenerator : public AuthResponseGenerator {
public:
    FixedSecretAuthResponseGenerator(const std::string& keyLabel, const std::string& fixedSecret);

    Response respond(const std::uint8_t* challenge) const override;

private:
    const std::string keyLabel_;
    const std::string fixedSecret_;
};

}  // namespace vesk::zpkv3
