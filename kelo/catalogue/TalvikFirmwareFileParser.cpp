/*
 * Lists a package's Talvik image pairs. readTalvikHeaders deciphers each block's metadata header
 * for one block kind. The CPUAPP and CPUNET listings each build records from it, and
 * pairTalvikBlocks joins the two by image id. parsePackage turns each pair into a catalogue file.
 * Both listings use the same PackageForParsing, so the package is loaded once and a load failure
 * is logged only once.
 */
#include "kelo/catalogue/TalvikFirmwareFileParser.h"

#include <QDebug>

#include <exception>

#include "kelo/catalogue/PackageScan.h"
#include "kelo/catalogue/TalvikFirmwareCatalogFile.h"
#include "vesk/zpkv3/BlockReader.h"
#include "vesk/zpkv3/TalvikCpuAppMetadataHeader.h"
#include "vesk/zpkv3/TalvikCpuNetMetadataHeader.h"

namespace kelo {
namespace {

// Reads the metadata header of every block of the kind and hands each header
// read to onHeader. A block whose header cannot be read, or whose records
// cannot be made, is skipped with a log line; records it made before stay.
template <typename Header, typename OnHeader>
void readTalvikHeaders(PackageForParsing& source, const vesk::zpkv3::BlockId& tag, const vesk::zpkv3::BlockKey& key,
                       const char* misconfiguration, OnHeader&& onHeader) {
    // The generator is looked up before the package is asked for, so with no generator the file is
    // never opened.
    const auto generator = findAuthResponseGenerator(tag);
    if (!generator) {
        qCritical("%s", misconfiguration);
        return;
    }
    vesk::zpkv3::ZpkFile* const package = source.package();
    // A failed load has already been logged by package(), so nothing more is reported here.
    if (package == nullptr) return;
    const QString& path = source.path();

    forEachBlockOfKind(*package, tag, path, [&](const std::shared_ptr<vesk::zpkv3::ZpkBlock>& block) {
        try {
            // The reader deciphers only the metadata header, using this kind's generator and key.
            const vesk::zpkv3::BlockReader<Header> reader(block, generator, key);
            if (!reader.header) {
                qInfo("Bad block: firmware metadata header could not be read. Skipping.");
                return;
            }
            // The block's position in the whole package, not its position among blocks of this
            // kind, is the index recorded and later used for extraction.
            onHeader(static_cast<int>(package->indexOf(block.get())), *reader.header);
        } catch (const std::exception& error) {
            qDebug() << "Failed to parse HCU metadata:" << error.what();
        }
    });
}

}  // namespace

std::vector<TalvikCpuAppBlockInfo> listTalvikCpuAppBlocks(PackageForParsing& package, const vesk::zpkv3::BlockId& tag,
                                                          const vesk::zpkv3::BlockKey& key) {
    const QString& path = package.path();
    std::vector<TalvikCpuAppBlockInfo> records;
    readTalvikHeaders<vesk::zpkv3::TalvikCpuAppMetadataHeader>(
        package, tag, key, "Misconfiguration to handle Talvik CPUAPP firmware",
        [&](int blockIndex, const vesk::zpkv3::TalvikCpuAppMetadataHeader& header) {
            // One record per set mask bit: mask 3 on block 4 gives records (4, hardware version 0)
            // and (4, hardware version 1), both with the same image id and version. A mask of 0
            // gives none.
            forEachSupportedHardwareVersion(header.hardwareVersionMask, blockIndex, path, [&](int hardwareVersion) {
                records.push_back({blockIndex, header.imageId,
                                   Version(header.versionMajor, header.versionMinor, header.versionPatch),
                                   std::uint32_t(header.pairingValue), hardwareVersion});
            });
        });
    return records;
}

std::vector<TalvikCpuNetBlockInfo> listTalvikCpuNetBlocks(PackageForParsing& package, const vesk::zpkv3::BlockId& tag,
                                                          const vesk::zpkv3::BlockKey& key) {
    std::vector<TalvikCpuNetBlockInfo> records;
    readTalvikHeaders<vesk::zpkv3::TalvikCpuNetMetadataHeader>(
        package, tag, key, "Cannot find auth response generator for CPUNET Block.",
        [&](int blockIndex, const vesk::zpkv3::TalvikCpuNetMetadataHeader& header) {
            // CPUNET headers carry no hardware-version mask, so each block gives exactly one
            // record.
            records.push_back({blockIndex, header.imageId});
        });
    return records;
}

std::vector<TalvikBlockPair> pairTalvikBlocks(PackageForParsing& package, int detectorType,
                                              const vesk::zpkv3::BlockId& cpuAppTag,
                                              const vesk::zpkv3::BlockId& cpuNetTag,
                                              const vesk::zpkv3::BlockKey& cpuAppKey,
                                              const vesk::zpkv3::BlockKey& cpuNetKey) {
    // CPUAPP is listed first; when the package fails to load, both lists are empty and no pair is
    // made.
    const auto apps = listTalvikCpuAppBlocks(package, cpuAppTag, cpuAppKey);
    const auto nets = listTalvikCpuNetBlocks(package, cpuNetTag, cpuNetKey);
    std::vector<TalvikBlockPair> pairs;
    // Example: CPUAPP records (block 2, hw 0) and (block 2, hw 1) with image id X, and CPUNET
    // blocks 5 and 7 both with X, give the pairs (2, 5, hw 0) and (2, 5, hw 1). Block 7 is never
    // paired. The search is linear in CPUNET blocks for each record.
    for (const auto& app : apps) {
        // The first CPUNET block of the image id serves; a later one with the
        // same id is never used.
        for (const auto& net : nets) {
            if (net.imageId != app.imageId) continue;
            pairs.push_back(
                {app.blockIndex, net.blockIndex, detectorType, app.version, app.pairingValue, app.hardwareVersion});
            break;
        }
    }
    return pairs;
}

TalvikFirmwareFileParser::TalvikFirmwareFileParser(int detectorType, const vesk::zpkv3::BlockId& cpuAppTag,
                                                   const vesk::zpkv3::BlockId& cpuNetTag,
                                                   const vesk::zpkv3::BlockKey& cpuAppKey,
                                                   const vesk::zpkv3::BlockKey& cpuNetKey)
    : detectorType_(detectorType),
      cpuAppTag_(cpuAppTag),
      cpuNetTag_(cpuNetTag),
      cpuAppKey_(cpuAppKey),
      cpuNetKey_(cpuNetKey) {}

std::vector<std::unique_ptr<IFirmwareCatalogFile>> TalvikFirmwareFileParser::parsePackage(
    PackageForParsing& package) const {
    const QString& path = package.path();
    std::vector<std::unique_ptr<IFirmwareCatalogFile>> files;
    try {
        // Every pair gets the parser's detector type, not a value read from the package.
        const auto pairs = pairTalvikBlocks(package, detectorType_, cpuAppTag_, cpuNetTag_, cpuAppKey_, cpuNetKey_);
        for (const auto& pair : pairs) {
            files.push_back(std::make_unique<TalvikFirmwareCatalogFile>(pair.cpuAppBlockIndex, pair.cpuNetBlockIndex,
                                                                        pair.detectorType, pair.version,
                                                                        pair.pairingValue, pair.hardwareVersion, path));
        }
    } catch (const std::exception& error) {
        qWarning() << "Failed to parse firmware file" << path << "-" << error.what();
        // Any exception drops every file made so far, so a package gives either its full list or
        // none.
        files.clear();
    }
    return files;
}

}  // namespace kelo
