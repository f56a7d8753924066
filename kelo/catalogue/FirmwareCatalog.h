#pragma once

#include <memory>
#include <vector>

#include "kelo/catalogue/IFirmwareCatalogFile.h"
#include "kelo/services/ISystemIdentity.h"

namespace kelo {

// The store of every firmware package the program knows, and the index of the
// image sets they hold.
class FirmwareCatalog {
public:
    virtual ~FirmwareCatalog() = default;

    // Takes in the package of file and records its image set; true when the
    // package is kept and the record is stored.
    virtual bool addOrUpdateFirmware(const IFirmwareCatalogFile& file) = 0;
    // The image sets that suit identity; empty when none does.
    virtual std::vector<std::unique_ptr<const IFirmwareCatalogFile>> findFirmware(
        const ISystemIdentity& identity) const = 0;

protected:
    FirmwareCatalog() = default;
    FirmwareCatalog(const FirmwareCatalog&) = default;
    FirmwareCatalog& operator=(const FirmwareCatalog&) = default;
};

}  // namespace kelo
