#pragma once

#include "kelo/catalogue/FirmwareFileParser.h"
#include "kelo/catalogue/HcuFirmwareFileParser.h"
#include "kelo/catalogue/TalvikFirmwareCatalogFile.h"
#include "kelo/catalogue/TalvikFirmwareFileParser.h"

namespace kelo {

// The parser registered for the supported family: it lists a package's
// control-pod images and its Talvik image pairs and combines every control-pod
// file with every Talvik file of the same pairing value into one complete
// image set. Hardware versions, versions and detector types of the two sides
// are not compared. Order: control-pod files outside, Talvik files inside.
// The package is loaded and validated once per parse, for both member
// parsers (and once for every parser a caller offers it to).
template <typename MetadataHeader>
class HcuAndTalvikFirmwareFileParser : public FirmwareFileParser {
public:
    HcuAndTalvikFirmwareFileParser(int detectorType, const vesk::zpkv3::BlockId& hcuTag,
                                   const vesk::zpkv3::BlockId& cpuAppTag, const vesk::zpkv3::BlockId& cpuNetTag,
                                   const vesk::zpkv3::BlockKey& hcuKey, const vesk::zpkv3::BlockKey& cpuAppKey,
                                   const vesk::zpkv3::BlockKey& cpuNetKey);

    // Every element is an HcuAndTalvikFirmwareCatalogFile.
    std::vector<std::unique_ptr<IFirmwareCatalogFile>> parsePackage(PackageForParsing& package) const override;

    // Appends the combined file of one matching pair. The header is the
    // control-pod file's own; this implementation does not need it.
    virtual void makeCatalogFile(std::vector<std::unique_ptr<IFirmwareCatalogFile>>& result, const QString& path,
                                 const HcuFirmwareCatalogFile<MetadataHeader>& hcuFile,
                                 const TalvikFirmwareCatalogFile& talvikFile, const MetadataHeader& header) const;

private:
    HcuFirmwareFileParser<MetadataHeader> hcuParser_;
    TalvikFirmwareFileParser talvikParser_;
};

extern template class HcuAndTalvikFirmwareFileParser<vesk::zpkv3::ControlPodMetadataHeader>;

}  // namespace kelo
