/*
 * Writes a Talvik image pair from a package to two output files. The path overload loads and
 * checks the package once, then hands it to the package overload, which writes CPUAPP and then
 * CPUNET. Each block is read with its own kind and key, kept as the two settings.
 */
#include "kelo/catalogue/TalvikComponentFirmwareImageExtractor.h"

#include <QDebug>

#include "kelo/catalogue/BlockExtraction.h"
#include "vesk/zpkv3/TalvikCpuAppMetadataHeader.h"
#include "vesk/zpkv3/TalvikCpuNetMetadataHeader.h"

namespace kelo {

// Each settings value pairs a block kind with the key that deciphers blocks of that kind.
TalvikComponentFirmwareImageExtractor::TalvikComponentFirmwareImageExtractor(
    vesk::zpkv3::BlockId cpuAppTag, vesk::zpkv3::BlockId cpuNetTag, const vesk::zpkv3::BlockKey& cpuAppKey,
    const vesk::zpkv3::BlockKey& cpuNetKey)
    : cpuAppSettings_{cpuAppTag, cpuAppKey}, cpuNetSettings_{cpuNetTag, cpuNetKey} {}

bool TalvikComponentFirmwareImageExtractor::extract(const QString& packagePath, int cpuAppBlockIndex,
                                                    int cpuNetBlockIndex, const QString& cpuAppOutputPath,
                                                    const QString& cpuNetOutputPath) const {
    const auto package = loadPackageForExtraction(packagePath);
    // An empty result means the package failed to load or check, so neither image is written.
    if (!package) {
        qDebug() << "Failed to extract Talvik CPUAPP firmware from" << packagePath;
        return false;
    }
    return extract(*package, packagePath, cpuAppBlockIndex, cpuNetBlockIndex, cpuAppOutputPath, cpuNetOutputPath);
}

bool TalvikComponentFirmwareImageExtractor::extract(vesk::zpkv3::ZpkFile& package, const QString& packagePath,
                                                    int cpuAppBlockIndex, int cpuNetBlockIndex,
                                                    const QString& cpuAppOutputPath,
                                                    const QString& cpuNetOutputPath) const {
    // The header type chosen here must match the block kind in cpuAppSettings_; the CPUNET call
    // below uses its own type and settings.
    if (!extractBlockToFile<vesk::zpkv3::TalvikCpuAppMetadataHeader>(cpuAppSettings_, package, packagePath,
                                                                      cpuAppBlockIndex, cpuAppOutputPath)) {
        qDebug() << "Failed to extract Talvik CPUAPP firmware from" << packagePath;
        return false;
    }
    // CPUNET runs only after CPUAPP succeeded. When it fails, this method leaves the already
    // written CPUAPP file as it is.
    if (!extractBlockToFile<vesk::zpkv3::TalvikCpuNetMetadataHeader>(cpuNetSettings_, package, packagePath,
                                                                      cpuNetBlockIndex, cpuNetOutputPath)) {
        qDebug() << "Failed to extract Talvik CPUNET firmware from" << packagePath;
        return false;
    }
    return true;
}

}  // namespace kelo
