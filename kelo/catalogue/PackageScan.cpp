/*
 * Holds the steps the package parsers share. Each one turns failures into log lines or empty
 * results, so a parser can call them without its own try block.
 */
#include "kelo/catalogue/PackageScan.h"

#include <QDebug>

#include <exception>

#include "vesk/zpkv3/AuthResponseGeneratorRegistry.h"

namespace kelo {

std::shared_ptr<vesk::zpkv3::AuthResponseGenerator> findAuthResponseGenerator(const vesk::zpkv3::BlockId& kind) {
    try {
        // Each call asks the registry's factory for a new generator; the caller keeps it for all
        // blocks of one listing.
        return vesk::zpkv3::makeAuthResponseGenerator(kind);
    } catch (const std::exception&) {
        // a factory that cannot make its generator is as good as none
        return {};
    }
}

void forEachBlockOfKind(const vesk::zpkv3::ZpkFile& package, const vesk::zpkv3::BlockId& kind, const QString& path,
                        const BlockVisitor& visit) {
    try {
        // The count is read once; the walk stops early only at a null block or an exception.
        const std::uint32_t count = package.blockCount();
        for (std::uint32_t index = 0; index < count; ++index) {
            const std::shared_ptr<vesk::zpkv3::ZpkBlock> block = package.block(index);
            // A null block ends the walk instead of being skipped, so no later block of the
            // package is visited.
            if (!block) return;
            if (block->header().blockId() != kind) continue;
            visit(block);
        }
    } catch (const std::exception& error) {
        qWarning() << "Failed to read the blocks of" << path << "-" << error.what();
    }
}

void forEachSupportedHardwareVersion(std::uint32_t mask, int blockIndex, const QString& path,
                                     const std::function<void(int hardwareVersion)>& add) {
    for (int hardwareVersion = 0; hardwareVersion < 32; ++hardwareVersion) {
        // The shift is done on an unsigned 32-bit value so that bit 31 stays well defined; mask 5
        // (binary 101) gives the hardware versions 0 and 2.
        if ((mask & (std::uint32_t(1) << hardwareVersion)) == 0) continue;
        qDebug() << "Adding block" << blockIndex << "from" << path << "which supports HW version" << hardwareVersion;
        add(hardwareVersion);
    }
}

}  // namespace kelo
