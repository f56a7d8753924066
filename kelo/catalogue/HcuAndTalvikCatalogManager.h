#pragma once

#include "kelo/catalogue/ICatalogManager.h"
#include "kelo/core/Version.h"

namespace kelo {

// The catalogue manager of detectors made of a control pod and a Talvik
// sub-system. It records HcuAndTalvikFirmwareCatalogFile only, one manifest
// entry per image set, under the display name of the set's detector type:
//
//   {
//       "KORVEX 700": [
//           {
//               "compatibleControlPodHardwareVersion": 3,
//               "controlPodVersion": "1.78.3",
//               "cpuAppBlockIndex": 1,
//               "cpuNetBlockIndex": 2,
//               "firmwareMd5Checksum": "<32 lower-case hex digits>",
//               "hcuBlockIndex": 0,
//               "talvikHardwareVersion": 1,
//               "talvikSoftwareVersion": "2.4.0"
//           }
//       ]
//   }
//
// The checksum is the MD5 of the package and the name of its copy in the
// catalogue folder; one package holding sets for several hardware versions
// gives several entries with the same checksum. An entry is identified by
// its control-pod version, control-pod hardware version and Talvik hardware
// version: recording a set with all three equal replaces that entry, any
// other set is appended. Recording a set also drops the entries of its
// control-pod version and hardware that another package wrote, so one
// version never mixes two packages. A detector whose Talvik part reports no
// hardware revision is offered, per control-pod version and hardware, only
// the last of those entries in manifest order. The manager holds no state.
class HcuAndTalvikCatalogManager : public ICatalogManager {
public:
    void updateCatalog(QJsonObject& manifest, const IFirmwareCatalogFile& file, const QString& md5) override;
    std::vector<std::unique_ptr<const IFirmwareCatalogFile>> findFirmware(
        const ISystemIdentity& identity, const QDir& catalogDir, const QJsonObject& manifest) const override;
    QJsonObject toJson(const IFirmwareCatalogFile& file, const QString& md5) const override;
    bool isValid(const IFirmwareCatalogFile& file) const override;
    bool makeCatalogFile(std::vector<std::unique_ptr<const IFirmwareCatalogFile>>& out,
                         const ISystemIdentity& identity, const QDir& catalogDir, const QJsonObject& entry,
                         std::uint8_t controlPodHardwareVersion,
                         std::uint8_t talvikHardwareVersion) const override;
    const char* catalogKey(const IFirmwareCatalogFile& file) const override;
};

// A manifest version text: "major.minor.patch" with each part below 256,
// optionally followed by one hyphen suffix ("1.78.3-beta" is 1.78.3). Any
// other text, the empty text included, reads as 0.0.0.
Version parseCatalogVersion(const QString& text);

}  // namespace kelo
