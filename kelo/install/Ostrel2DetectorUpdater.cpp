/*
 * Fixes the combined control-pod and Talvik updater to the Ostrel2 bootloader and control-pod
 * product types, its Talvik sub-type, its own detector identifier and fileListBuilder.
 * fileListBuilder accepts only an HcuAndTalvikSystemUpdate and turns it into a one-entry list that
 * names its control-pod image.
 */
#include "kelo/install/Ostrel2DetectorUpdater.h"

#include <QDebug>

#include <memory>
#include <optional>

#include "kelo/catalogue/HcuAndTalvikSystemUpdate.h"
#include "kelo/services/Ostrel2DetectorIdentifier.h"

namespace kelo {

Ostrel2DetectorUpdater::Ostrel2DetectorUpdater(const VersionTable& versionTable)
    : HcuAndTalvikUpdater(vesk::zephon::ProductTypeId::OSTREL_2_BOOTLOADER,
                          vesk::zephon::ProductTypeId::OSTREL_2_CONTROL_POD, TALVIK_SUB_TYPE,
                          &Ostrel2DetectorUpdater::fileListBuilder,
                          std::make_shared<Ostrel2DetectorIdentifier>(std::nullopt), versionTable) {}

bool Ostrel2DetectorUpdater::fileListBuilder(FileList& files, const ISystemUpdate& update) {
    const auto* combined = dynamic_cast<const HcuAndTalvikSystemUpdate*>(&update);
    if (combined == nullptr) {
        qCritical("Unexpected system update");
        return false;
    }
    files = {{vesk::quorvel::FileId::CONTROL_POD_FIRMWARE, combined->controlPodImage().fileName()}};
    return true;
}

}  // namespace kelo
