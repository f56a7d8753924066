#pragma once

#include <QString>

#include "kelo/catalogue/HcuExtractionSettings.h"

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

}  // namespace kelo
