/*
 * Lists control-pod images per block and per supported hardware version. Only each block's
 * metadata header is read, through a block reader built with the block tag's auth-response
 * generator and the block key.
 */
#include "kelo/catalogue/HcuFirmwareFileParser.h"

#include <QDebug>

#include <exception>
#include <optional>
#include <stdexcept>

#include "kelo/catalogue/PackageScan.h"
#include "vesk/zpkv3/BlockReader.h"

namespace kelo {

template <typename MetadataHeader>
HcuFirmwareFileParser<MetadataHeader>::HcuFirmwareFileParser(int detectorType, const vesk::zpkv3::BlockId& blockTag,
                                                             const vesk::zpkv3::BlockKey& blockKey)
    : detectorType_(detectorType), blockTag_(blockTag), blockKey_(blockKey) {}

template <typename MetadataHeader>
std::vector<std::unique_ptr<IFirmwareCatalogFile>> HcuFirmwareFileParser<MetadataHeader>::parsePackage(
    PackageForParsing& source) const {
    std::vector<std::unique_ptr<IFirmwareCatalogFile>> files;
    const QString& path = source.path();

    // The generator serves every block of the package, and without one no
    // block can be read, so the file is not even opened.
    const auto generator = findAuthResponseGenerator(blockTag_);
    // A missing generator means the block tag has no configured handler; the result is empty for
    // every package.
    if (!generator) {
        qCritical("Misconfiguration to handle firmware");
        return files;
    }
    vesk::zpkv3::ZpkFile* const package = source.package();
    // A package that could not be loaded gives an empty list without a further message here.
    if (package == nullptr) return files;

    forEachBlockOfKind(*package, blockTag_, path, [&](const std::shared_ptr<vesk::zpkv3::ZpkBlock>& block) {
        // One damaged block costs only its own files; what it added
        // before failing stays listed.
        try {
            // The index is the block's position in the whole package. The extractor later uses it
            // to find the same block again.
            const int blockIndex = static_cast<int>(package->indexOf(block.get()));
            const vesk::zpkv3::BlockReader<MetadataHeader> reader(block, generator, blockKey_);
            // A block without a readable header gets mask 0.
            const std::uint32_t mask = reader.header ? reader.header->hardwareVersionMask : 0;
            forEachSupportedHardwareVersion(mask, blockIndex, path, [&](int hardwareVersion) {
                // value() throws std::bad_optional_access when the header is absent. That
                // exception is caught below and ends this block only.
                const MetadataHeader& header = reader.header.value();
                files.push_back(std::make_unique<HcuFirmwareCatalogFile<MetadataHeader>>(
                    blockIndex, detectorType_, Version(header.versionMajor, header.versionMinor, header.versionPatch),
                    hardwareVersion, header, path));
            });
        } catch (const std::bad_optional_access& error) {
            qWarning("Failed to create metadata header: %s", error.what());
        } catch (const std::exception& error) {
            qWarning("Failed to create blockReader: %s", error.what());
        }
    });
    return files;
}

template class HcuFirmwareFileParser<vesk::zpkv3::ControlPodMetadataHeader>;

}  // namespace kelo
