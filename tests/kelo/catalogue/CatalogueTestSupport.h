#pragma once

#include <QString>

#include <optional>

#include "kelo/catalogue/HcuAndTalvikCatalogManager.h"
#include "kelo/catalogue/HcuAndTalvikFirmwareCatalogFile.h"
#include "kelo/core/GlobalRegistry.h"
#include "kelo/services/Ostrel2SystemIdentity.h"

namespace kelo::test {

// The fields of a combined image set, with values a package of the family
// would give; tests change the ones they are about.
struct ImageSet {
    int hcuBlockIndex = 0;
    int detectorType = DetectorType::OSTREL2_MODEL_1;
    Version controlPodVersion{1, 78, 3};
    int controlPodHardwareVersion = 3;
    int cpuAppBlockIndex = 1;
    int cpuNetBlockIndex = 2;
    Version talvikVersion{2, 4, 0};
    int talvikHardwareVersion = 1;
    QString filePath = QStringLiteral("/packages/firmware.zpk");

    HcuAndTalvikFirmwareCatalogFile file() const {
        return HcuAndTalvikFirmwareCatalogFile(hcuBlockIndex, detectorType, controlPodVersion,
                                               controlPodHardwareVersion, cpuAppBlockIndex, cpuNetBlockIndex,
                                               DetectorType::OSTREL2_CORRAN, talvikVersion, 0x1234u,
                                               talvikHardwareVersion, filePath);
    }
};

// An identity as the family's identifier reports it; no Talvik part when
// talvikRevision is empty.
inline Ostrel2SystemIdentity detector(std::uint8_t controlPodRevision, std::optional<std::uint8_t> talvikRevision,
                                      DetectorType type = DetectorType::OSTREL2_MODEL_1) {
    HcuComponentIdentity hcu;
    hcu.softwareVersion = Version(1, 70, 0);
    hcu.hardwareRevision = controlPodRevision;
    hcu.serialNumber = QStringLiteral("A1");
    hcu.detectorType = type;
    std::optional<TalvikComponentIdentity> talvik;
    if (talvikRevision) {
        talvik.emplace();
        talvik->softwareVersion = Version(2, 0, 0);
        talvik->hardwareRevision = *talvikRevision;
        talvik->serialNumber = QStringLiteral("T1");
    }
    return Ostrel2SystemIdentity(talvik, hcu, type);
}

// The registry only grows, so the manager is registered once per test process.
inline void registerCatalogManager() {
    static const QSharedPointer<HcuAndTalvikCatalogManager> manager(new HcuAndTalvikCatalogManager);
    registerComponent<ICatalogManager>(manager);
}

}  // namespace kelo::test
