#include "kelo/catalogue/TalvikComponentFirmwareImageExtractor.h"

#include <QDebug>

#include "kelo/catalogue/BlockExtraction.h"

namespace kelo {

TalvikComponentFirmwareImageExtractor::TalvikComponentFirmwareImageExtractor(
    vesk::zpkv3::BlockId cpuAppTag, vesk::zpkv3::BlockId cpuNetTag, const vesk::zpkv3::BlockKey& cpuAppKey,
    const vesk::zpkv3::BlockKey& cpuNetKey)
    : cpuAppSettings_{cpuAppTag, cpuAppKey}, cpuNetSettings_{cpuNetTag, cpuNetKey} {}

bool TalvikComponentFirmwareImageExtractor::extract(const QString& packagePath, int cpuAppBlockIndex,
                                                    int cpuNetBlockIndex, const QString& cpuAppOutputPath,
                                                    const QString& cpuNetOutputPath) const {
    if (!extractTalvikCpuAppBlockToFile(cpuAppSettings_, packagePath, cpuAppBlockIndex, cpuAppOutputPath)) {
        qDebug() << "Failed to extract Talvik CPUAPP firmware from" << packagePath;
        return false;
    }
    if (!extractTalvikCpuNetBlockToFile(cpuNetSettings_, packagePath, cpuNetBlockIndex, cpuNetOutputPath)) {
        qDebug() << "Failed to extract Talvik CPUNET firmware from" << packagePath;
        return false;
    }
    return true;
}

}  // namespace kelo
