#pragma once

#include <QSharedPointer>
#include <QVector>

#include "fixtures/SimulatedDetector.h"
#include "fixtures/SimulatedLogin.h"
#include "fixtures/TestKeys.h"
#include "kelo/services/CorranZephonPasswordGenerator.h"
#include "kelo/services/Ostrel2ZephonPasswordGenerator.h"
#include "kelo/services/ZephonPasswordGenerator.h"

namespace kelo::test {

// The family's password generators, in the order the configuration registers them.
inline QVector<QSharedPointer<ZephonPasswordGenerator>> familyPasswordGenerators() {
    return {QSharedPointer<ZephonPasswordGenerator>(new Ostrel2ZephonPasswordGenerator),
            QSharedPointer<ZephonPasswordGenerator>(new CorranZephonPasswordGenerator)};
}

// Makes the simulated detector's parts report what identification accepts:
// a code the pod can show, the Talvik model of this family, and the operator
// login of each part with its test password (TestKeys).
inline void makeIdentifiable(SimulatedDetector& detector) {
    detector.podApplication().identity.userVerificationCode = 4711;
    detector.podBootloader().identity.userVerificationCode = 4711;
    detector.talvik().identity.model = 2;
    acceptOperatorLogin(detector.podApplication(), TestKeys::devicePassword(vesk::DevicePassword::OSTREL_2_CONTROL_POD));
    acceptOperatorLogin(detector.podBootloader(), TestKeys::devicePassword(vesk::DevicePassword::OSTREL_2_BOOTLOADER));
    acceptOperatorLogin(detector.talvik(), TestKeys::devicePassword(vesk::DevicePassword::CORRAN_MODEL_2));
}

}  // namespace kelo::test
