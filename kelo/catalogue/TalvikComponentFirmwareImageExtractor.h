#pragma once

#include <QString>

#include "kelo/catalogue/HcuExtractionSettings.h"
#include "vesk/zpkv3/ZpkFile.h"

namespace kelo {

// Writes the two images of the Talvik sub-system, the application core
// (CPUAPP) first and then the network core (CPUNET), each from its own block
// of a package to a file of its own.
class TalvikComponentFirmwareImageExtractor {
public:
    TalvikComponentFirmwareImageExtractor(vesk::zpkv3::BlockId cpuAppTag, vesk::zpkv3::BlockId cpuNetTag,
                                          const vesk::zpkv3::BlockKey& cpuAppKey,
                                          const vesk::zpkv3::BlockKey& cpuNetKey);

    // True when both images were written whole; stops at the first failure.
    // The package is loaded and checked once for both.
    bool extract(const QString& packagePath, int cpuAppBlockIndex, int cpuNetBlockIndex,
                 const QString& cpuAppOutputPath, const QString& cpuNetOutputPath) const;
    // The same from a package already loaded from packagePath.
    bool extract(vesk::zpkv3::ZpkFile& package, const QString& packagePath, int cpuAppBlockIndex,
                 int cpuNetBlockIndex, const QString& cpuAppOutputPath, const QString& cpuNetOutputPath) const;

private:
    HcuExtractionSettings cpuAppSettings_;
    HcuExtractionSettings cpuNetSettings_;
};

}  // namespace kelo
