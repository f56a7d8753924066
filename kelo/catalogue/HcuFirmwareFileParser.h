#pragma once

#include "kelo/catalogue/FirmwareFileParser.h"
#include "kelo/catalogue/HcuFirmwareCatalogFile.h"
#include "kelo/catalogue/PackageForParsing.h"
#include "vesk/zpkv3/BlockId.h"
#include "vesk/zpkv3/BlockKey.h"
#include "vesk/zpkv3/RevisionedProductMetadataHeader.h"

namespace kelo {

// Lists the control-pod images of one block kind in a package: one catalogue
// file per block of that kind and per control-pod hardware version its
// metadata header supports, in block order and then hardware-version order.
// Only each block's metadata header is deciphered: damage further into an
// image is found when the image is extracted, which deciphers all of it. The
// block key is key material and is never logged.
template <typename MetadataHeader>
class HcuFirmwareFileParser : public FirmwareFileParser {
public:
    HcuFirmwareFileParser(int detectorType, const vesk::zpkv3::BlockId& blockTag,
                          const vesk::zpkv3::BlockKey& blockKey);

    std::vector<std::unique_ptr<IFirmwareCatalogFile>> parsePackage(PackageForParsing& package) const override;

private:
    int detectorType_;
    vesk::zpkv3::BlockId blockTag_;
    vesk::zpkv3::BlockKey blockKey_;
};

extern template class HcuFirmwareFileParser<vesk::zpkv3::ControlPodMetadataHeader>;

}  // namespace kelo
