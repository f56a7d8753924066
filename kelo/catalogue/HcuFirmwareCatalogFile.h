#pragma once

#include "kelo/catalogue/IFirmwareCatalogFile.h"
#include "kelo/core/Version.h"

namespace kelo {

// One control-pod image for one control-pod hardware version: a block of a
// package whose metadata header says it supports that hardware version. The
// header is kept whole, because the pairing with a Talvik image set reads its
// client metadata.
template <typename MetadataHeader>
class HcuFirmwareCatalogFile final : public IFirmwareCatalogFile {
public:
    HcuFirmwareCatalogFile(int blockIndex, int detectorType, const Version& version, int hardwareVersion,
                           const MetadataHeader& metadataHeader, const QString& filePath)
        : blockIndex_(blockIndex),
          detectorType_(detectorType),
          version_(version),
          hardwareVersion_(hardwareVersion),
          metadataHeader_(metadataHeader),
          filePath_(filePath) {}

    QString filePath() const override { return filePath_; }
    ComponentVersionMap componentVersions() const override { return {{ComponentKey::ControlPod, version_}}; }
    int detectorType() const override { return detectorType_; }

    int blockIndex() const { return blockIndex_; }
    const Version& version() const { return version_; }
    int hardwareVersion() const { return hardwareVersion_; }
    const MetadataHeader& metadataHeader() const { return metadataHeader_; }

private:
    int blockIndex_;
    int detectorType_;
    Version version_;
    int hardwareVersion_;
    MetadataHeader metadataHeader_;
    QString filePath_;
};

}  // namespace kelo
