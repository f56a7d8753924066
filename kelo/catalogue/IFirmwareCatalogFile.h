#pragma once

#include <QString>

#include "kelo/core/ComponentVersionMap.h"

namespace kelo {

// One installable firmware image set inside a package file: where the package
// is, which detector type it is for and which software versions installing it
// produces. Implementations are immutable: every field is given at
// construction. Code that needs a particular kind tests the concrete type and
// treats any other kind as one it does not handle.
class IFirmwareCatalogFile {
public:
    virtual ~IFirmwareCatalogFile() = default;

    // Path of the package file that holds the images.
    virtual QString filePath() const = 0;
    // The version each component has once this set is installed, by component key.
    virtual ComponentVersionMap componentVersions() const = 0;
    // The DetectorType value the set is for.
    virtual int detectorType() const = 0;

protected:
    IFirmwareCatalogFile() = default;
    IFirmwareCatalogFile(const IFirmwareCatalogFile&) = default;
    IFirmwareCatalogFile& operator=(const IFirmwareCatalogFile&) = default;
};

}  // namespace kelo
