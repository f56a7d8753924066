#pragma once

#include <QString>

#include <memory>

#include "kelo/catalogue/HcuExtractionSettings.h"
#include "vesk/zpkv3/ZpkFile.h"

namespace kelo {

// Writes the plain image of one package block to a file of its own: the
// package is loaded and checked, block blockIndex must be of the kind
// settings.blockTag names, it is deciphered with the generator registered for
// that kind and settings.blockKey, its metadata header is read and checked
// and then dropped, and the rest (without the padding) goes to outputPath.
//
// Returns true only when the whole image is in outputPath, written, flushed
// and closed. Every failure is logged and returns false. The output is opened
// (created or truncated) only after every check has passed, so a check that
// fails leaves it as it was; a failure while copying leaves it empty.
//
// The three differ only in the metadata header in front of the image:
//   control pod   21 bytes
//   Talvik CPUAPP 53 bytes
//   Talvik CPUNET 40 bytes
bool extractHcuBlockToFile(const HcuExtractionSettings& settings, const QString& packagePath, int blockIndex,
                           const QString& outputPath);
bool extractTalvikCpuAppBlockToFile(const HcuExtractionSettings& settings, const QString& packagePath,
                                    int blockIndex, const QString& outputPath);
bool extractTalvikCpuNetBlockToFile(const HcuExtractionSettings& settings, const QString& packagePath,
                                    int blockIndex, const QString& outputPath);

// The same for any of the three metadata header types; instantiated for
// those three only.
template <typename MetadataHeader>
bool extractBlockToFile(const HcuExtractionSettings& settings, const QString& packagePath, int blockIndex,
                        const QString& outputPath);

// The package loaded from packagePath with every header and CRC checked, or
// null after the warning "Failed to load ZPK @", the path and the reason.
std::unique_ptr<vesk::zpkv3::ZpkFile> loadPackageForExtraction(const QString& packagePath);

// The same extraction from a package loaded from packagePath, so that the
// images of one set share one load and check of the package.
template <typename MetadataHeader>
bool extractBlockToFile(const HcuExtractionSettings& settings, vesk::zpkv3::ZpkFile& package,
                        const QString& packagePath, int blockIndex, const QString& outputPath);

}  // namespace kelo
