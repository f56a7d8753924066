/*
 * Turns one recorded image set into installable files. It reloads the set's package and writes the
 * control-pod block and the CPUAPP/CPUNET blocks, found by their stored indexes, into the
 * temporary files of a fresh update. Both steps read the same loaded package, and the update
 * leaves this function only after both have succeeded.
 */
#include "kelo/catalogue/HcuAndTalvikFirmwareImageExtractor.h"

#include <QDebug>

#include "kelo/catalogue/BlockExtraction.h"
#include "kelo/catalogue/HcuAndTalvikFirmwareCatalogFile.h"
#include "kelo/catalogue/HcuAndTalvikSystemUpdate.h"

namespace kelo {

template <typename MetadataHeader>
std::unique_ptr<ISystemUpdate> HcuAndTalvikFirmwareImageExtractor<MetadataHeader>::extract(
    const IFirmwareCatalogFile& file) const {
    const auto* set = dynamic_cast<const HcuAndTalvikFirmwareCatalogFile*>(&file);
    // Any other kind is refused with an empty result rather than an exception.
    if (!set) {
        qWarning() << "Attempting to cast to hcu and talvik firmware catalog file from incompatible type";
        return {};
    }

    auto update = std::make_unique<HcuAndTalvikSystemUpdate>(set->controlPodVersion(), set->talvikVersion());
    const QString packagePath = set->filePath();
    // One load and check of the package serves all three images.
    const auto package = loadPackageForExtraction(packagePath);
    // A package that fails to load is reported as a control-pod failure. The short-circuit keeps
    // an empty package from being dereferenced.
    if (!package || !extractBlockToFile<MetadataHeader>(hcuSettings_, *package, packagePath, set->hcuBlockIndex(),
                                                        update->controlPodImage().fileName())) {
        qWarning() << "Failed to extract control pod firmware from" << packagePath;
        return {};
    }
    // The reference stays valid because the update is still owned here; its two file names are
    // where the Talvik extractor writes.
    const TalvikComponentUpdate& talvik = update->talvikUpdate();
    if (!talvikExtractor_.extract(*package, packagePath, set->cpuAppBlockIndex(), set->cpuNetBlockIndex(),
                                  talvik.cpuAppImage().fileName(), talvik.cpuNetImage().fileName())) {
        qWarning() << "Failed to extract talvik component firmware from " << packagePath;
        return {};
    }
    // Returning converts the owning pointer to the interface type; the files stay with the update.
    return update;
}

template class HcuAndTalvikFirmwareImageExtractor<vesk::zpkv3::ControlPodMetadataHeader>;

}  // namespace kelo
