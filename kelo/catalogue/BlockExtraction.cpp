/*
 * Writes the plain image of one package block into a file of its own. loadPackageForExtraction
 * loads and checks the package. extractBlockToFile then checks the index, the block's presence,
 * its tag and its index. openImage deciphers the block with the generator found for the tag and
 * settings.blockKey and skips the metadata header, and copyBlockImage writes the rest into the
 * output. The output is opened only after every check has passed, and a copy, flush or close that
 * fails leaves it empty. The path overload loads the package for each call, while the package
 * overload lets several extractions share one load.
 */
#include "kelo/catalogue/BlockExtraction.h"

#include <QDebug>
#include <QFile>

#include <cstdint>
#include <exception>
#include <memory>

#include "kelo/catalogue/BlockImageCopy.h"
#include "kelo/catalogue/PackageScan.h"
#include "vesk/AtomicFileWriter.h"
#include "vesk/zpkv3/BlockReader.h"
#include "vesk/zpkv3/SkipHeaderDataSource.h"
#include "vesk/zpkv3/ZpkFile.h"

namespace kelo {
namespace {

using vesk::zpkv3::BlockId;
using vesk::zpkv3::ControlPodMetadataHeader;
using vesk::zpkv3::TalvikCpuAppMetadataHeader;
using vesk::zpkv3::TalvikCpuNetMetadataHeader;
using vesk::zpkv3::ZpkBlock;

// SkipHeaderDataSource skips exactly MetadataHeader::size bytes, so these asserts hold each header
// type to the size the header file lists for it; a different size would shift the start of every
// extracted image.
static_assert(ControlPodMetadataHeader::size == 21);
static_assert(TalvikCpuAppMetadataHeader::size == 53);
static_assert(TalvikCpuNetMetadataHeader::size == 40);

// Block tags are turned into text only for log messages; each byte of the tag becomes one Latin-1
// character.
QString tagText(BlockId id) {
    const std::string text = id.text();
    return QString::fromLatin1(text.data(), int(text.size()));
}

// Leaves nothing of a half-written image behind under the output's name: the
// file is closed and cut to nothing, so no partial image can be taken for a
// good one. What cutting reports is of no further use here.
void discardPartialImage(QFile& output) {
    // Closing first writes out whatever QFile still buffers, so resize(0) is the last thing to
    // touch the file.
    output.close();
    (void)output.resize(0);
}

// The deciphered image behind its metadata header, or nothing after a logged
// failure.
template <typename MetadataHeader>
std::shared_ptr<ZpkBlock::DataSource> openImage(const HcuExtractionSettings& settings,
                                                const std::shared_ptr<ZpkBlock>& block, const QString& packagePath,
                                                int blockIndex) {
    // The generator is chosen by the tag from the settings, not by anything the package says, so a
    // missing one is a configuration fault and no block of that kind can be read.
    const auto generator = findAuthResponseGenerator(settings.blockTag);
    if (!generator) {
        qCritical() << "Misconfiguration: No AuthResponseGenerator for blocks of type" << tagText(settings.blockTag);
        return {};
    }
    std::shared_ptr<ZpkBlock::DataSource> image;
    try {
        // The reader deciphers the block and reads its metadata header; when it yields no header,
        // image stays null and the warning below is logged.
        const vesk::zpkv3::BlockReader<MetadataHeader> reader(block, generator, settings.blockKey);
        if (reader.header) {
            // Drops the header's bytes from the front of the deciphered stream, so what remains is
            // the image alone.
            image = std::make_shared<vesk::zpkv3::SkipHeaderDataSource>(std::int32_t(MetadataHeader::size),
                                                                         reader.source);
        }
    } catch (const std::exception& e) {
        // A throwing reader ends as null, like every other failure here, so the caller only has to
        // test the pointer.
        qWarning() << "Failed to read block:" << e.what();
        return {};
    }
    if (!image) qWarning() << "Block" << blockIndex << "of" << packagePath << "is valid, but we can't read the data";
    return image;
}

}  // namespace

std::unique_ptr<vesk::zpkv3::ZpkFile> loadPackageForExtraction(const QString& packagePath) {
    // The ZpkFile is built before the load so that a throwing load can simply be answered with
    // null.
    auto package = std::make_unique<vesk::zpkv3::ZpkFile>();
    try {
        package->load(packagePath);
    } catch (const std::exception& e) {
        qWarning() << "Failed to load ZPK @" << packagePath << "-" << e.what();
        return nullptr;
    }
    return package;
}

template <typename MetadataHeader>
bool extractBlockToFile(const HcuExtractionSettings& settings, const QString& packagePath, int blockIndex,
                        const QString& outputPath) {
    // Each call loads and checks the whole package again; callers extracting several blocks of one
    // package use the package overload instead.
    const auto package = loadPackageForExtraction(packagePath);
    if (!package) return false;
    return extractBlockToFile<MetadataHeader>(settings, *package, packagePath, blockIndex, outputPath);
}

template <typename MetadataHeader>
bool extractBlockToFile(const HcuExtractionSettings& settings, vesk::zpkv3::ZpkFile& package,
                        const QString& packagePath, int blockIndex, const QString& outputPath) {
    // Compared unsigned, so a negative index is out of range as well.
    if (std::uint32_t(blockIndex) >= package.blockCount()) {
        qWarning() << "ZPK" << packagePath << "does not have block" << blockIndex;
        return false;
    }

    // The block is checked for presence before anything reads it.
    const std::shared_ptr<ZpkBlock> block = package.block(std::uint32_t(blockIndex));
    // A null block is reported as not being of the required type, and nothing reads it.
    if (!block) {
        qWarning() << "ZPK" << packagePath << "block" << blockIndex << "is not of the required type"
                   << tagText(settings.blockTag);
        return false;
    }
    if (block->blockId() != settings.blockTag) {
        qDebug() << "Retrieved block blockId does not match expected blockId! Expected: " << tagText(settings.blockTag)
                 << " got: " << tagText(block->blockId());
        return false;
    }
    try {
        // Guards against block() handing back a block that the package places at another index;
        // indexOf may throw, which counts as a failure like any other.
        if (package.indexOf(block.get()) != std::uint32_t(blockIndex)) {
            qDebug() << "The index of the returned block does not match the index of the requested block.";
            return false;
        }
    } catch (const std::exception& e) {
        qWarning() << "Failed to get index for block" << tagText(settings.blockTag) << "-" << e.what();
        return false;
    }

    const auto image = openImage<MetadataHeader>(settings, block, packagePath, blockIndex);
    if (!image) return false;

    // The output is opened only at this point, so every failed check above leaves an existing file
    // at outputPath as it was.
    QFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly)) {
        qWarning() << "Could not open" << outputPath << "-" << output.errorString();
        return false;
    }

    // The initial value is read only when copyBlockImage returns, because the catch below returns
    // before it is used.
    BlockImageCopy copy = BlockImageCopy::WRITE_FAILED;
    try {
        copy = copyBlockImage(*image, output);
    } catch (const std::exception& e) {
        // A block whose last unit is malformed passes loading and the header
        // read and fails only here, inside a timer tick of the caller, where
        // an escaping exception would end the program.
        qWarning() << "Failed to copy block" << blockIndex << "of" << packagePath << "-" << e.what();
        discardPartialImage(output);
        return false;
    }
    if (copy == BlockImageCopy::SOURCE_ENDED_EARLY) {
        qWarning() << "Block" << blockIndex << "of" << packagePath << "ended before all of its data was read";
        discardPartialImage(output);
        return false;
    }
    // The last bytes may still sit in the file's buffer: a full disk shows up
    // at the flush or the close, and an image cut short there is no image.
    if (copy == BlockImageCopy::WRITE_FAILED || !output.flush()) {
        qWarning() << "Could not write" << outputPath << "-" << vesk::writeFailureText(output);
        discardPartialImage(output);
        return false;
    }
    output.close();
    // Close also writes what is left in the buffer and can fail there; the file is already closed,
    // so it is only cut to nothing.
    if (output.error() != QFileDevice::NoError) {
        qWarning() << "Could not write" << outputPath << "-" << output.errorString();
        (void)output.resize(0);
        return false;
    }
    return true;
}

// These instantiations are the only ones that exist because the template is defined in this file;
// a fourth header type would compile against the header but fail to link.
template bool extractBlockToFile<ControlPodMetadataHeader>(const HcuExtractionSettings&, const QString&, int,
                                                           const QString&);
template bool extractBlockToFile<ControlPodMetadataHeader>(const HcuExtractionSettings&, vesk::zpkv3::ZpkFile&,
                                                           const QString&, int, const QString&);
template bool extractBlockToFile<TalvikCpuAppMetadataHeader>(const HcuExtractionSettings&, vesk::zpkv3::ZpkFile&,
                                                             const QString&, int, const QString&);
template bool extractBlockToFile<TalvikCpuNetMetadataHeader>(const HcuExtractionSettings&, vesk::zpkv3::ZpkFile&,
                                                             const QString&, int, const QString&);
template bool extractBlockToFile<TalvikCpuAppMetadataHeader>(const HcuExtractionSettings&, const QString&, int,
                                                             const QString&);
template bool extractBlockToFile<TalvikCpuNetMetadataHeader>(const HcuExtractionSettings&, const QString&, int,
                                                             const QString&);

// Each of the three named entry points only picks the metadata header type for the path overload.
bool extractHcuBlockToFile(const HcuExtractionSettings& settings, const QString& packagePath, int blockIndex,
                           const QString& outputPath) {
    return extractBlockToFile<ControlPodMetadataHeader>(settings, packagePath, blockIndex, outputPath);
}

bool extractTalvikCpuAppBlockToFile(const HcuExtractionSettings& settings, const QString& packagePath,
                                    int blockIndex, const QString& outputPath) {
    return extractBlockToFile<TalvikCpuAppMetadataHeader>(settings, packagePath, blockIndex, outputPath);
}

bool extractTalvikCpuNetBlockToFile(const HcuExtractionSettings& settings, const QString& packagePath,
                                    int blockIndex, const QString& outputPath) {
    return extractBlockToFile<TalvikCpuNetMetadataHeader>(settings, packagePath, blockIndex, outputPath);
}

}  // namespace kelo
