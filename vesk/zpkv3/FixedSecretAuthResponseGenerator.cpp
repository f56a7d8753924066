/*
 * Turns a challenge into an auth response with one SHA-256 pass over the stored key label, the
 * challenge and the stored secret; respond keeps nothing between calls.
 */
#include "vesk/zpkv3/FixedSecretAuthResponseGenerator.h"

#include "vesk/Sha256.h"

namespace vesk::zpkv3 {

FixedSecretAuthResponseGenerator::FixedSecretAuthResponseGenerator(const std::string& keyLabel,
                                                                   const std::string& fixedSecret)
    : keyLabel_(keyLabel), fixedSecret_(fixedSecret) {}

AuthResponseGenerator::Response FixedSecretAuthResponseGenerator::respond(
    const std::uint8_t* challenge) const {
    Sha256 hash;
    hash.update(reinterpret_cast<const std::uint8_t*>(keyLabel_.data()), keyLabel_.size());
    // The pointer must cover ChallengeSize bytes, since no length travels with it.
    hash.update(challenge, ChallengeSize);
    hash.update(reinterpret_cast<const std::uint8_t*>(fixedSecret_.data()), fixedSecret_.size());
    return hash.finish();
}

}  // namespace vesk::zpkv3
