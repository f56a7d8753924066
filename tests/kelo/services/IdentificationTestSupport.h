#pragma once

#include <QSharedPointer>
#include <QVector>

#include "fixtures/SimulatedDetector.h"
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
// a code the pod can show and the Talvik model of this family. Each part
// already serves the operator login with its test password (TestKeys).
inline void makeIdentifiable(SimulatedDetector& detector) {
    detector.podApplication().identity.userVerificationCode = 4711;
    detector.podBootloader().identity.userVerificationCode = 4711;
    detector.talvik().identity.model = 2;
}

}  // namespace kelo::test
