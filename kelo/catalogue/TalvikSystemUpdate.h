#pragma once

#include "kelo/catalogue/ISystemUpdate.h"
#include "kelo/catalogue/TalvikComponentUpdate.h"

namespace kelo {

// The images for a Talvik sub-system on its own.
class TalvikSystemUpdate final : public ISystemUpdate {
public:
    TalvikSystemUpdate(int detectorType, const Version& talvikVersion);

    // {10: Talvik version}
    ComponentVersionMap componentVersions() const override;

    int detectorType() const { return detectorType_; }
    const TalvikComponentUpdate& talvikUpdate() const { return talvikUpdate_; }

private:
    int detectorType_;
    TalvikComponentUpdate talvikUpdate_;
};

}  // namespace kelo
