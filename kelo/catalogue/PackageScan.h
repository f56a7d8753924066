#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "vesk/zpkv3/AuthResponseGenerator.h"
#include "vesk/zpkv3/BlockId.h"
#include "vesk/zpkv3/ZpkBlock.h"
#include "vesk/zpkv3/ZpkFile.h"

namespace kelo {

// The steps the package parsers share: find the generator for a block kind,
// walk a package's blocks of one kind (the package itself comes from
// PackageForParsing).

// A new auth-response generator for the block kind, or empty when none is
// registered or its factory fails.
std::shared_ptr<vesk::zpkv3::AuthResponseGenerator> findAuthResponseGenerator(const vesk::zpkv3::BlockId& kind);

// Calls visit(block) for each block of the kind, in package order. An empty
// block ends the walk; what was visited before stays visited. Should the walk
// itself fail (or a visitor let an exception through), it stops there with a
// warning naming the path, and nothing is thrown.
using BlockVisitor = std::function<void(const std::shared_ptr<vesk::zpkv3::ZpkBlock>&)>;
void forEachBlockOfKind(const vesk::zpkv3::ZpkFile& package, const vesk::zpkv3::BlockId& kind, const QString& path,
                        const BlockVisitor& visit);

// Calls add(hardwareVersion) for each bit set in the hardware-version mask of
// the block at blockIndex, from bit 0 to bit 31, each after the debug line
// that names the block, the package and the hardware version.
void forEachSupportedHardwareVersion(std::uint32_t mask, int blockIndex, const QString& path,
                                     const std::function<void(int hardwareVersion)>& add);

}  // namespace kelo
