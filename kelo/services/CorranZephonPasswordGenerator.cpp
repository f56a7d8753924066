/*
 * Picks a device password for the gateway product type according to the detector model. It returns
 * an empty vector for any other product type, for a missing model, or for a model outside 1 to 4.
 */
#include "kelo/services/CorranZephonPasswordGenerator.h"

#include <QDebug>

#include "vesk/KeyMaterial.h"

namespace kelo {

std::vector<std::uint8_t> CorranZephonPasswordGenerator::generate(vesk::zephon::ProductTypeId productType,
                                                                  std::optional<std::uint8_t> model) const {
    // Any other product type is refused before the model is looked at.
    if (productType != vesk::zephon::ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY) {
        qDebug("No Password available!");
        return {};
    }
    // A missing model becomes 0 and falls to the default case, so it yields an empty password.
    switch (model.value_or(0)) {
    case 1:
        qDebug("using corran model 1 password (brevik)");
        return vesk::devicePassword(vesk::DevicePassword::CORRAN_MODEL_1);
    case 2:
        qDebug("using corran model 2 password (ostrel2)");
        return vesk::devicePassword(vesk::DevicePassword::CORRAN_MODEL_2);
    case 3:
        qDebug("using corran model 3 password (caltor)");
        return vesk::devicePassword(vesk::DevicePassword::CORRAN_MODEL_3);
    case 4:
        qDebug("using corran model 4 password (mendal)");
        return vesk::devicePassword(vesk::DevicePassword::CORRAN_MODEL_4);
    default:
        qDebug("No Password available for provided model!");
        return {};
    }
}

}  // namespace kelo
