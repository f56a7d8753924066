/*
 * Turns a Talvik catalogue file into a Talvik system update: it creates the update, whose
 * temporary files name the targets, and then fills them from the package's two blocks.
 */
#include "kelo/catalogue/TalvikFirmwareImageExtractor.h"

#include <QDebug>

#include "kelo/catalogue/TalvikFirmwareCatalogFile.h"
#include "kelo/catalogue/TalvikSystemUpdate.h"

namespace kelo {

std::unique_ptr<ISystemUpdate> TalvikFirmwareImageExtractor::extract(const IFirmwareCatalogFile& file) const {
    // Any other kind of catalogue file is refused with a warning and an empty result.
    const auto* pair = dynamic_cast<const TalvikFirmwareCatalogFile*>(&file);
    if (!pair) {
        qWarning() << "This firmware cannot be extracted by this extractor.";
        return {};
    }

    // The update is made first, so that its empty temporary files exist and their names can be
    // passed as output paths.
    auto update = std::make_unique<TalvikSystemUpdate>(pair->detectorType(), pair->version());
    const TalvikComponentUpdate& talvik = update->talvikUpdate();
    if (!talvikExtractor_.extract(pair->filePath(), pair->cpuAppBlockIndex(), pair->cpuNetBlockIndex(),
                                  talvik.cpuAppImage().fileName(), talvik.cpuNetImage().fileName())) {
        qWarning() << "Could not extract talvik component firmware for file " << pair->filePath();
        // Returning empty destroys the update, and its temporary files go with it, so no partly
        // written pair is handed on.
        return {};
    }
    return update;
}

}  // namespace kelo
