/*
 * Runs the two part identifiers one after the other against the same location and merges their
 * results into one Ostrel2SystemIdentity. Each identifier lives in its own block, so it is
 * destroyed before the next one begins.
 */
#include "kelo/services/Ostrel2DetectorIdentifier.h"

#include "kelo/device/TunnelLocation.h"
#include "kelo/services/HcuComponentIdentifier.h"
#include "kelo/services/Ostrel2IdentifierCustomisations.h"
#include "kelo/services/Ostrel2SystemIdentity.h"
#include "kelo/services/TalvikComponentIdentifier.h"

namespace kelo {

Ostrel2DetectorIdentifier::Ostrel2DetectorIdentifier(const std::optional<QString>& recordFilePath)
    : recordFilePath_(recordFilePath) {}

std::unique_ptr<ISystemIdentity> Ostrel2DetectorIdentifier::identify(const QString& location) {
    using vesk::zephon::ProductTypeId;
    std::optional<HcuComponentIdentity> hcu;
    {
        // Both the bootloader and the control-pod product types are given, so the part is
        // identified in either mode.
        HcuComponentIdentifier identifier({ProductTypeId::OSTREL_2_BOOTLOADER}, {ProductTypeId::OSTREL_2_CONTROL_POD},
                                          recordFilePath_, DetectorType::OSTREL2_MODEL_1,
                                          &Ostrel2HcuIdentifierCustomisations::instance());
        hcu = identifier.identify(location);
    }
    // Without a control pod nothing is tried through the tunnel, and the caller gets null.
    if (!hcu) return nullptr;

    std::optional<TalvikComponentIdentity> talvik;
    {
        // The Talvik part is reached at the same location by way of the tunnel prefix.
        TalvikComponentIdentifier identifier(ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, recordFilePath_,
                                             &Ostrel2TalvikCustomisations::instance(),
                                             QString::fromLatin1(TALVIK_TUNNEL_PREFIX));
        talvik = identifier.identify(location);
    }
    if (!talvik) {
        // the placeholder of a silent sub-system; it is not recorded
        talvik = TalvikComponentIdentity{};
        talvik->detectorType = DetectorType::OSTREL2_CORRAN;
    }
    // The system takes its type from the control pod, never from the Talvik part; the type is read
    // before *hcu is moved from.
    const DetectorType systemType = hcu->detectorType;
    return std::make_unique<Ostrel2SystemIdentity>(std::move(talvik), std::move(*hcu), systemType);
}

}  // namespace kelo
