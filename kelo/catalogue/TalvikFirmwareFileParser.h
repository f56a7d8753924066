#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kelo/catalogue/FirmwareFileParser.h"
#include "kelo/catalogue/PackageForParsing.h"
#include "kelo/core/Version.h"
#include "vesk/zpkv3/BlockId.h"
#include "vesk/zpkv3/BlockKey.h"

namespace kelo {

using TalvikImageId = std::array<std::uint8_t, 32>;

// One CPUAPP block and one hardware version its header supports.
struct TalvikCpuAppBlockInfo {
    int blockIndex = 0;
    TalvikImageId imageId{};
    Version version;
    std::uint32_t pairingValue = 0;  // the header's 16-bit value, zero-extended
    int hardwareVersion = 0;
};

// One CPUNET block.
struct TalvikCpuNetBlockInfo {
    int blockIndex = 0;
    TalvikImageId imageId{};
};

// A CPUAPP record with the CPUNET block of the same image id: the content of
// one Talvik catalogue file.
struct TalvikBlockPair {
    int cpuAppBlockIndex = 0;
    int cpuNetBlockIndex = 0;
    int detectorType = 0;
    Version version;
    std::uint32_t pairingValue = 0;
    int hardwareVersion = 0;
};

// The CPUAPP blocks of the kind, one record per block and supported hardware
// version, in block order and then hardware-version order.
std::vector<TalvikCpuAppBlockInfo> listTalvikCpuAppBlocks(PackageForParsing& package, const vesk::zpkv3::BlockId& tag,
                                                          const vesk::zpkv3::BlockKey& key);

// The CPUNET blocks of the kind, one record per block, in block order.
std::vector<TalvikCpuNetBlockInfo> listTalvikCpuNetBlocks(PackageForParsing& package, const vesk::zpkv3::BlockId& tag,
                                                          const vesk::zpkv3::BlockKey& key);

// Each CPUAPP record paired with the first CPUNET block of its image id, in
// CPUAPP record order; a record without one yields nothing. Both listings read
// the one load of the package.
std::vector<TalvikBlockPair> pairTalvikBlocks(PackageForParsing& package, int detectorType,
                                              const vesk::zpkv3::BlockId& cpuAppTag,
                                              const vesk::zpkv3::BlockId& cpuNetTag,
                                              const vesk::zpkv3::BlockKey& cpuAppKey,
                                              const vesk::zpkv3::BlockKey& cpuNetKey);

// Lists the Talvik image pairs of a package as Talvik catalogue files, one per
// pair. Only each block's metadata header is deciphered. The block keys are
// key material and are never logged.
class TalvikFirmwareFileParser : public FirmwareFileParser {
public:
    TalvikFirmwareFileParser(int detectorType, const vesk::zpkv3::BlockId& cpuAppTag,
                             const vesk::zpkv3::BlockId& cpuNetTag, const vesk::zpkv3::BlockKey& cpuAppKey,
                             const vesk::zpkv3::BlockKey& cpuNetKey);

    std::vector<std::unique_ptr<IFirmwareCatalogFile>> parsePackage(PackageForParsing& package) const override;

private:
    int detectorType_;
    vesk::zpkv3::BlockId cpuAppTag_;
    vesk::zpkv3::BlockId cpuNetTag_;
    vesk::zpkv3::BlockKey cpuAppKey_;
    vesk::zpkv3::BlockKey cpuNetKey_;
};

}  // namespace kelo
