#pragma once

#include <memory>

#include "kelo/catalogue/IFirmwareCatalogFile.h"
#include "kelo/catalogue/ISystemUpdate.h"

namespace kelo {

// Turns a chosen catalogue file into the system update an updater installs:
// it checks that the file is of its kind, creates the update with its
// temporary image files and fills each of them from its package block.
// Registered extractors are tried in order; the first that returns an update
// has prepared the installation.
class FirmwareImageExtractor {
public:
    virtual ~FirmwareImageExtractor() = default;

    // Empty when the file is not of this extractor's kind or any image could
    // not be written; otherwise an update whose every image file is complete.
    virtual std::unique_ptr<ISystemUpdate> extract(const IFirmwareCatalogFile& file) const = 0;

protected:
    FirmwareImageExtractor() = default;
    FirmwareImageExtractor(const FirmwareImageExtractor&) = default;
    FirmwareImageExtractor& operator=(const FirmwareImageExtractor&) = default;
};

}  // namespace kelo
