#pragma once

#include "kelo/catalogue/IFirmwareCatalogFile.h"
#include "kelo/core/Version.h"

namespace kelo {

// A firmware offer described only by its versions, as a remote firmware
// search would report it (under component keys 0, 1 and 2). Its path is empty
// until the offer has been downloaded.
//
// The auxiliary version and text travel with the offer but nothing reads
// them; offers are built with 0.0.0 and an empty text.
class LegacyFirmwareCatalogFile final : public IFirmwareCatalogFile {
public:
    LegacyFirmwareCatalogFile(const QString& filePath, int detectorType, const ComponentVersionMap& componentVersions,
                              const Version& auxiliaryVersion, const QString& auxiliaryText);

    QString filePath() const override { return filePath_; }
    ComponentVersionMap componentVersions() const override { return componentVersions_; }
    int detectorType() const override { return detectorType_; }

    const Version& auxiliaryVersion() const { return auxiliaryVersion_; }
    const QString& auxiliaryText() const { return auxiliaryText_; }

private:
    QString filePath_;
    int detectorType_;
    ComponentVersionMap componentVersions_;
    Version auxiliaryVersion_;
    QString auxiliaryText_;
};

}  // namespace kelo
