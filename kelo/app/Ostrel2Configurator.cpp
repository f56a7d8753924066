/*
 * Fills the global registries with every component the supported detector family needs: a HID
 * locator per USB product id, the identifier, the updater, version checkers, password generators,
 * firmware parsers and extractors, the connection factory and the catalogue manager. The firmware
 * components get their block tags from blockIdOf and their keys from packageKey, all four keys
 * from one key set. configureOstrel2 is the entry point: it builds a configurator and passes the
 * configuration's own key-set choice.
 */
#include "kelo/app/Ostrel2Configurator.h"

#include <QString>

#include <stdexcept>

#include "kelo/catalogue/HcuAndTalvikCatalogManager.h"
#include "kelo/catalogue/HcuAndTalvikFirmwareFileParser.h"
#include "kelo/catalogue/Ostrel2FirmwareImageExtractor.h"
#include "kelo/core/DetectorType.h"
#include "kelo/core/GlobalRegistry.h"
#include "kelo/device/CodecFactories.h"
#include "kelo/device/HidConnectionMechanismFactory.h"
#include "kelo/device/HidDetectorLocator.h"
#include "kelo/device/UsbIds.h"
#include "kelo/install/Ostrel2DetectorUpdater.h"
#include "kelo/services/CorranZephonPasswordGenerator.h"
#include "kelo/services/MdSoftwareDetectorVersionChecker.h"
#include "kelo/services/Ostrel2DetectorIdentifier.h"
#include "kelo/services/Ostrel2ZephonPasswordGenerator.h"
#include "vesk/KeyMaterial.h"
#include "vesk/zpkv3/BlockKinds.h"

namespace kelo {

namespace {

// Resolved inside the configured data directory, so each data folder keeps its own detector record
// file.
const char* const detectorRecordFileName = "korvex2_index.json";
// Given to both version checkers, one per control-pod model, as the highest control-pod software
// they support.
constexpr Version highestSupportedControlPodSoftware{1, 79, 0};

// The key module always holds the family's four kinds; an empty answer would
// mean the build itself is broken.
vesk::zpkv3::BlockKey packageKey(vesk::BlockKeySet set, std::string_view kind) {
    // An empty key throws out of configure, so set-up stops instead of registering a parser or
    // extractor that has no key.
    const auto key = vesk::blockKey(set, kind);
    if (!key) throw std::logic_error("No block key for a family block kind");
    return *key;
}

}  // namespace

void Ostrel2Configurator::configure(const ApplicationConfiguration& configuration, bool useFirstKeySet) const {
    namespace kinds = vesk::zpkv3::blockkind;
    using vesk::zpkv3::blockIdOf;

    // Each product id gets its own locator, all under the one vendor id.
    for (const std::uint16_t productId : DETECTOR_USB_PRODUCT_IDS) {
        registerComponent<DetectorLocator>(new HidDetectorLocator(MAKER_USB_VENDOR_ID, productId));
    }
    registerComponent<DetectorIdentifier>(new Ostrel2DetectorIdentifier(
        configuration.dataDirectory.absoluteFilePath(QString::fromLatin1(detectorRecordFileName))));
    registerComponent<DetectorUpdater>(new Ostrel2DetectorUpdater(updaterVersionRanges()));
    registerComponent<DetectorVersionChecker>(
        new MdSoftwareDetectorVersionChecker(OSTREL2_MODEL_1, highestSupportedControlPodSoftware));
    registerComponent<DetectorVersionChecker>(
        new MdSoftwareDetectorVersionChecker(OSTREL2_MODEL_2, highestSupportedControlPodSoftware));
    registerComponent<ZephonPasswordGenerator>(new Ostrel2ZephonPasswordGenerator());
    registerComponent<ZephonPasswordGenerator>(new CorranZephonPasswordGenerator());

    // One choice covers all four keys, so parsers and extractors always decrypt with the same set.
    const auto set = useFirstKeySet ? vesk::BlockKeySet::FIRST : vesk::BlockKeySet::SECOND;
    const auto model1Key = packageKey(set, kinds::ostrel2ControlPodModel1);
    const auto model2Key = packageKey(set, kinds::ostrel2ControlPodModel2);
    const auto cpuAppKey = packageKey(set, kinds::ostrel2TalvikCpuApp);
    const auto cpuNetKey = packageKey(set, kinds::ostrel2TalvikCpuNet);
    // The tags tell which block of a package holds which image; each is paired below with the key
    // of the same kind.
    const auto model1Tag = blockIdOf(kinds::ostrel2ControlPodModel1);
    const auto model2Tag = blockIdOf(kinds::ostrel2ControlPodModel2);
    const auto cpuAppTag = blockIdOf(kinds::ostrel2TalvikCpuApp);
    const auto cpuNetTag = blockIdOf(kinds::ostrel2TalvikCpuNet);

    // The two parsers share the Talvik app and net tags and keys; only the control-pod tag and key
    // change with the model.
    registerComponent<FirmwareFileParser>(new HcuAndTalvikFirmwareFileParser<vesk::zpkv3::ControlPodMetadataHeader>(
        OSTREL2_MODEL_1, model1Tag, cpuAppTag, cpuNetTag, model1Key, cpuAppKey, cpuNetKey));
    registerComponent<FirmwareFileParser>(new HcuAndTalvikFirmwareFileParser<vesk::zpkv3::ControlPodMetadataHeader>(
        OSTREL2_MODEL_2, model2Tag, cpuAppTag, cpuNetTag, model2Key, cpuAppKey, cpuNetKey));
    // The extractor is given the model's tag and key and both Talvik keys, but no Talvik tags.
    registerComponent<FirmwareImageExtractor>(
        new Ostrel2FirmwareImageExtractor(model1Tag, model1Key, cpuAppKey, cpuNetKey));
    registerComponent<FirmwareImageExtractor>(
        new Ostrel2FirmwareImageExtractor(model2Tag, model2Key, cpuAppKey, cpuNetKey));
    registerComponent<ConnectionMechanismFactory>(new HidConnectionMechanismFactory(mcobs1CodecFactory));
    registerComponent<ICatalogManager>(new HcuAndTalvikCatalogManager());
}

// A version is looked up in these ranges: 1.76.12 falls in the first and gives 1, 1.80.0 falls in
// the second and gives 2, and 1.75.9 matches neither.
UserSettingsRecordVersionTable Ostrel2Configurator::updaterVersionRanges() const {
    return {
        {VersionRange{Version(1, 76, 0), Version(1, 76, 255)}, 1},
        {VersionRange{Version(1, 77, 0), Version(255, 255, 255)}, 2},
    };
}

// A temporary configurator is enough because configure is const and the registries keep what it
// registers.
void configureOstrel2(const ApplicationConfiguration& configuration) {
    Ostrel2Configurator().configure(configuration, configuration.useFirstKeySet);
}

}  // namespace kelo
