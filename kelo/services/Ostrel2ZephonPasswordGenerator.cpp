/*
 * Looks up the stored device password for the pod's bootloader or its application product type
 * through vesk::devicePassword.
 */
#include "kelo/services/Ostrel2ZephonPasswordGenerator.h"

#include <QDebug>

#include "vesk/KeyMaterial.h"

namespace kelo {

std::vector<std::uint8_t> Ostrel2ZephonPasswordGenerator::generate(vesk::zephon::ProductTypeId productType,
                                                                   std::optional<std::uint8_t>) const {
    switch (productType) {
    case vesk::zephon::ProductTypeId::OSTREL_2_BOOTLOADER:
        return vesk::devicePassword(vesk::DevicePassword::OSTREL_2_BOOTLOADER);
    case vesk::zephon::ProductTypeId::OSTREL_2_CONTROL_POD:
        return vesk::devicePassword(vesk::DevicePassword::OSTREL_2_CONTROL_POD);
    // Every other product type returns an empty vector instead of throwing, and only a debug line
    // records it.
    default:
        qDebug("No Password available!");
        return {};
    }
}

}  // namespace kelo
