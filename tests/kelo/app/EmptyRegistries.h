#pragma once

#include "fixtures/ScopedRegistry.h"
#include "kelo/catalogue/FirmwareFileParser.h"
#include "kelo/catalogue/FirmwareImageExtractor.h"
#include "kelo/catalogue/ICatalogManager.h"
#include "kelo/device/ConnectionMechanismFactory.h"
#include "kelo/device/DetectorLocator.h"
#include "kelo/install/DetectorUpdater.h"
#include "kelo/services/DetectorIdentifier.h"
#include "kelo/services/DetectorVersionChecker.h"
#include "kelo/services/ZephonPasswordGenerator.h"

namespace kelo::test {

// Every registry the family's configuration fills, empty for the life of the
// object and given its previous entries back afterwards, so that a test sees
// exactly what a configuration registers.
struct EmptyRegistries {
    ScopedRegistry<DetectorLocator> locators{{}};
    ScopedRegistry<DetectorIdentifier> identifiers{{}};
    ScopedRegistry<DetectorUpdater> updaters{{}};
    ScopedRegistry<DetectorVersionChecker> checkers{{}};
    ScopedRegistry<ZephonPasswordGenerator> passwords{{}};
    ScopedRegistry<FirmwareFileParser> parsers{{}};
    ScopedRegistry<FirmwareImageExtractor> extractors{{}};
    ScopedRegistry<ConnectionMechanismFactory> factories{{}};
    ScopedRegistry<ICatalogManager> managers{{}};
};

}  // namespace kelo::test
