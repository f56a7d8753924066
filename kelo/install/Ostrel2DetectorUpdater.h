#pragma once

#include "kelo/install/HcuAndTalvikUpdater.h"

namespace kelo {

// The detector updater of the Ostrel2 family: the combined updater fixed to
// the family's control-pod product types (151 in the bootloader, 152 in the
// application), its Talvik sub-type 2 and one control-pod image. It
// identifies with an Ostrel2 detector identifier of its own that has no
// record file, so its identifications neither read nor write the detector
// record file.
class Ostrel2DetectorUpdater : public HcuAndTalvikUpdater {
public:
    static constexpr std::uint8_t TALVIK_SUB_TYPE = 2;

    explicit Ostrel2DetectorUpdater(const VersionTable& versionTable);

    // One entry, the control-pod image as file 11000, in place of whatever
    // the list held. False, with "Unexpected system update", and the list
    // unchanged for an update of another kind.
    static bool fileListBuilder(FileList& files, const ISystemUpdate& update);
};

}  // namespace kelo
