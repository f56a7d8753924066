/*
 * Builds complete image sets from one package. Its two member parsers list the control-pod files
 * and the Talvik files, and those are then paired by the pairing value in each control-pod
 * header's client metadata. Each matching pair goes through the virtual makeCatalogFile, so a
 * subclass can change how a pair becomes a file. An exception that reaches this level leaves the
 * result empty, never partial.
 */
#include "kelo/catalogue/HcuAndTalvikFirmwareFileParser.h"

#include <QDebug>

#include <exception>

#include "kelo/catalogue/HcuAndTalvikFirmwareCatalogFile.h"

namespace kelo {

template <typename MetadataHeader>
HcuAndTalvikFirmwareFileParser<MetadataHeader>::HcuAndTalvikFirmwareFileParser(
    int detectorType, const vesk::zpkv3::BlockId& hcuTag, const vesk::zpkv3::BlockId& cpuAppTag,
    const vesk::zpkv3::BlockId& cpuNetTag, const vesk::zpkv3::BlockKey& hcuKey, const vesk::zpkv3::BlockKey& cpuAppKey,
    const vesk::zpkv3::BlockKey& cpuNetKey)
    : hcuParser_(detectorType, hcuTag, hcuKey),
      talvikParser_(detectorType, cpuAppTag, cpuNetTag, cpuAppKey, cpuNetKey) {}

template <typename MetadataHeader>
std::vector<std::unique_ptr<IFirmwareCatalogFile>> HcuAndTalvikFirmwareFileParser<MetadataHeader>::parsePackage(
    PackageForParsing& package) const {
    std::vector<std::unique_ptr<IFirmwareCatalogFile>> result;
    const QString& path = package.path();
    try {
        // One load of the package serves the control-pod listing and both
        // Talvik listings.
        const auto hcuFiles = hcuParser_.parsePackage(package);
        const auto talvikFiles = talvikParser_.parsePackage(package);
        for (const auto& hcuEntry : hcuFiles) {
            // Entries of any other kind are skipped, because only a control-pod file carries the
            // metadata header that holds the pairing value.
            const auto* hcuFile = dynamic_cast<const HcuFirmwareCatalogFile<MetadataHeader>*>(hcuEntry.get());
            if (hcuFile == nullptr) continue;
            // A control-pod file with pairing value 7 pairs with every Talvik file whose value is
            // 7. Two such control-pod files (hardware 2 and 3) and one Talvik file give two sets,
            // which name the same CPUAPP/CPUNET blocks.
            const std::uint32_t pairingValue = hcuFile->metadataHeader().clientMetadata.pairingValue;
            for (const auto& talvikEntry : talvikFiles) {
                const auto* talvikFile = dynamic_cast<const TalvikFirmwareCatalogFile*>(talvikEntry.get());
                if (talvikFile == nullptr || talvikFile->pairingValue() != pairingValue) continue;
                makeCatalogFile(result, path, *hcuFile, *talvikFile, hcuFile->metadataHeader());
            }
        }
    } catch (const std::exception& error) {
        qWarning() << "Failed to parse firmware file" << path << "-" << error.what();
        // Sets built before the failure are dropped as well, so the caller sees the package as
        // yielding nothing.
        result.clear();
    }
    return result;
}

template <typename MetadataHeader>
void HcuAndTalvikFirmwareFileParser<MetadataHeader>::makeCatalogFile(
    std::vector<std::unique_ptr<IFirmwareCatalogFile>>& result, const QString& path,
    const HcuFirmwareCatalogFile<MetadataHeader>& hcuFile, const TalvikFirmwareCatalogFile& talvikFile,
    const MetadataHeader& /*header*/) const {
    // The set takes its detector type from the control-pod side. The Talvik side's type is stored
    // separately and is not compared.
    result.push_back(std::make_unique<HcuAndTalvikFirmwareCatalogFile>(
        hcuFile.blockIndex(), hcuFile.detectorType(), hcuFile.version(), hcuFile.hardwareVersion(),
        talvikFile.cpuAppBlockIndex(), talvikFile.cpuNetBlockIndex(), talvikFile.detectorType(), talvikFile.version(),
        talvikFile.pairingValue(), talvikFile.hardwareVersion(), path));
}

// The member definitions exist only in this file, so this header type is the only one other files
// can use with the extern declaration.
template class HcuAndTalvikFirmwareFileParser<vesk::zpkv3::ControlPodMetadataHeader>;

}  // namespace kelo
