// Fills the auth-response registry before main runs: one row per block kind
// of the key-material module, each making a fixed-secret generator from that
// kind's key label and secret. The material is read when a generator is
// made, so overrides from settings apply to every generator made after them.

#include "vesk/KeyMaterial.h"
#include "vesk/zpkv3/AuthResponseGeneratorRegistry.h"
#include "vesk/zpkv3/BlockKinds.h"
#include "vesk/zpkv3/FixedSecretAuthResponseGenerator.h"

namespace vesk::zpkv3 {

namespace {

std::shared_ptr<AuthResponseGenerator> fixedSecretGenerator(std::string_view blockKind) {
    const std::optional<AuthResponseSecret> secret = authResponseSecret(blockKind);
    if (!secret) return nullptr;
    return std::make_shared<FixedSecretAuthResponseGenerator>(secret->keyLabel, secret->fixedSecret);
}

const bool registered = [] {
    AuthResponseGeneratorRegistry& registry = authResponseGeneratorRegistry();
    for (const AuthResponseRow& row : authResponseRows()) {
        const std::string_view blockKind = row.blockKind;
        registry.emplace(blockIdOf(blockKind), [blockKind] { return fixedSecretGenerator(blockKind); });
    }
    return true;
}();

}  // namespace

}  // namespace vesk::zpkv3
