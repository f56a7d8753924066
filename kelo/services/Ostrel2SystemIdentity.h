#pragma once

#include "kelo/services/HcuAndTalvikSystemIdentity.h"

namespace kelo {

// The identity the Ostrel2 detector identifier returns. It holds what its base
// holds; it differs in how it compares: two identities of the family count as
// the same identification whatever model (17 or 18) either claims, because a
// control pod met in its bootloader may carry an assumed model.
class Ostrel2SystemIdentity : public HcuAndTalvikSystemIdentity {
public:
    using HcuAndTalvikSystemIdentity::HcuAndTalvikSystemIdentity;

    // Clones to an Ostrel2SystemIdentity, so the copy compares by the same rule.
    std::unique_ptr<ISystemIdentity> clone() const override;
    // Only the other identity's types are examined: its system type and its
    // control pod's type must each be 17 or 18. The types are not compared.
    bool equals(const ISystemIdentity& other) const override;
};

}  // namespace kelo
