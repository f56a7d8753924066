/*
 * Checks that running the one registered configurator fills each global registry with the expected
 * kinds of objects, in the expected order. It also checks that the key-set flag of the application
 * configuration decides which enciphered packages the registered parsers can open. writePackage
 * builds a package whose two control-pod blocks carry image bodies told apart by seed, so an
 * extracted image can be traced to the parser and extractor that produced it. identityOf builds
 * the system identities fed to the version checkers. Each configuring test holds test::TestKeys
 * and a test::EmptyRegistries for its whole body.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fixtures/FakeHidapi.h"
#include "fixtures/FirmwarePackage.h"
#include "fixtures/TestKeys.h"
#include "kelo/app/Configurator.h"
#include "kelo/app/Ostrel2Configurator.h"
#include "kelo/catalogue/FirmwareFileParser.h"
#include "kelo/catalogue/FirmwareImageExtractor.h"
#include "kelo/catalogue/HcuAndTalvikSystemUpdate.h"
#include "kelo/catalogue/HcuAndTalvikCatalogManager.h"
#include "kelo/catalogue/ICatalogManager.h"
#include "kelo/catalogue/Ostrel2FirmwareImageExtractor.h"
#include "kelo/device/ConnectionMechanismFactory.h"
#include "kelo/device/DetectorLocator.h"
#include "kelo/device/HidConnectionMechanismFactory.h"
#include "kelo/device/HidDetectorLocator.h"
#include "kelo/device/UsbIds.h"
#include "kelo/install/DetectorUpdater.h"
#include "kelo/install/Ostrel2DetectorUpdater.h"
#include "kelo/services/CorranZephonPasswordGenerator.h"
#include "kelo/services/DetectorIdentifier.h"
#include "kelo/services/DetectorVersionChecker.h"
#include "kelo/services/MdSoftwareDetectorVersionChecker.h"
#include "kelo/services/Ostrel2DetectorIdentifier.h"
#include "kelo/services/Ostrel2SystemIdentity.h"
#include "kelo/services/Ostrel2ZephonPasswordGenerator.h"
#include "kelo/services/ZephonPasswordGenerator.h"
#include "tests/kelo/app/EmptyRegistries.h"
#include "vesk/zpkv3/BlockKinds.h"

namespace kelo {
namespace {

// Goes through dynamic_cast on the pointed-to object, so a null pointer or an object of another
// type gives false.
template <typename Derived, typename Base>
bool is(const QSharedPointer<Base>& entry) {
    return dynamic_cast<const Derived*>(entry.data()) != nullptr;
}

// A missing or unreadable file yields an empty array, which then fails the comparison with a
// non-empty body instead of stopping the test.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QByteArray bytesOf(const test::Bytes& bytes) {
    // The byte count is narrowed to int for QByteArray; the bodies compared here are 100 bytes
    // long.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

// Image bodies told apart by their seed: one per block kind.
constexpr std::uint8_t model1Seed = 11;
// Both seeds differ from 2 and 3, used for the two Talvik blocks, so a control-pod image cannot be
// mistaken for one of those.
constexpr std::uint8_t model2Seed = 12;

// A package with both control-pod images, enciphered with one test key set.
void writePackage(const QString& path, vesk::BlockKeySet set) {
    namespace kinds = vesk::zpkv3::blockkind;
    // Each block pairs a header with a 100-byte body made from its seed and is enciphered with the
    // given key set, so that set alone decides which configured parsers can read the package
    // later.
    const auto block = [set](std::string_view kind, const test::Bytes& header, std::uint8_t seed) {
        return test::ZpkPackageWriter::encipheredBlock(std::string(kind),
                                                       test::plainBlockData(header, test::imageBody(100, seed)), set);
    };
    test::ControlPodHeaderBuilder pod;
    pod.versionMajor = 1;
    pod.versionMinor = 79;
    test::TalvikCpuAppHeaderBuilder app;
    test::TalvikCpuNetHeaderBuilder net;
    test::ZpkTestPackage package;
    package.blocks = {block(kinds::ostrel2ControlPodModel1, pod.bytes(), model1Seed),
                      block(kinds::ostrel2ControlPodModel2, pod.bytes(), model2Seed),
                      block(kinds::ostrel2TalvikCpuApp, app.bytes(), 2), block(kinds::ostrel2TalvikCpuNet, net.bytes(), 3)};
    test::ZpkPackageWriter::writeFile(package, path);
}

// The control pod carries the type and version that the checkers' rows vary; the Talvik component
// is fixed at 2.0.0, and the same type is given to the system identity as well.
Ostrel2SystemIdentity identityOf(DetectorType type, Version controlPodVersion) {
    HcuComponentIdentity pod;
    pod.softwareVersion = controlPodVersion;
    pod.productType = vesk::zephon::ProductTypeId::OSTREL_2_CONTROL_POD;
    pod.serialNumber = QStringLiteral("CP-0001");
    pod.detectorType = type;
    TalvikComponentIdentity talvik;
    talvik.softwareVersion = Version(2, 0, 0);
    return Ostrel2SystemIdentity(talvik, pod, type);
}

void configureAll(const QDir& dataDirectory, bool useFirstKeySet) {
    int configurators = 0;
    // Each configurator gets the data folder, an empty URL and the key-set flag. The count then
    // asserts that exactly one configurator is registered, so the registries hold only what it
    // added. An ASSERT failure here returns only from this helper, but it is still recorded.
    forEachConfigurator([&](const Configurator& configure) {
        ++configurators;
        configure(ApplicationConfiguration{dataDirectory, QUrl(), useFirstKeySet});
    });
    ASSERT_EQ(configurators, 1);
}

TEST(Ostrel2ConfiguratorTest, TheVersionTableMapsBothEndsOfEachRow) {
    const auto table = Ostrel2Configurator().updaterVersionRanges();
    // The first row whose range contains the version gives the level, and a version outside every
    // row gives 0.
    const auto level = [&](const Version& version) {
        for (const auto& row : table) {
            if (row.first.contains(version)) return row.second;
        }
        return 0;
    };
    const struct {
        Version version;
        int level;
    } cases[] = {{{1, 76, 0}, 1}, {{1, 76, 255}, 1}, {{1, 77, 0}, 2}, {{255, 255, 255}, 2}, {{1, 75, 255}, 0},
                 {{0, 0, 0}, 0}};
    // Both ends of each row are probed: 1.76.0 and 1.76.255 give 1, 1.77.0 up to 255.255.255 give
    // 2, and 1.75.255 just below the first row gives 0.
    for (const auto& c : cases) EXPECT_EQ(level(c.version), c.level) << toString(c.version).toStdString();
}

TEST(Ostrel2ConfiguratorTest, TheRegisteredConfiguratorFillsEveryRegistryInOrder) {
    const test::TestKeys keys;
    test::EmptyRegistries registries;
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    configureAll(QDir(data.path()), true);

    // the locator of 0x10A7 is asked before the one of 0x10A8
    test::FakeHidBus& bus = test::FakeHidBus::instance();
    bus.reset();
    // Devices are added in the opposite order to the locators' registration, and one has a foreign
    // vendor id. Each locator must therefore pick its own product and vendor, not simply report
    // bus order.
    bus.addDevice(MAKER_USB_VENDOR_ID, 0x10A8, "/dev/hidraw1");
    bus.addDevice(MAKER_USB_VENDOR_ID, 0x10A7, "/dev/hidraw0");
    bus.addDevice(0x1234, 0x10A7, "/dev/hidraw2");
    const auto& locators = GlobalRegistry<DetectorLocator>::instance();
    ASSERT_EQ(locators.size(), 2);
    EXPECT_EQ(locators[0]->locate(), QStringList{QStringLiteral("HID::0xf1d0::0x10a7::/dev/hidraw0")});
    EXPECT_EQ(locators[1]->locate(), QStringList{QStringLiteral("HID::0xf1d0::0x10a8::/dev/hidraw1")});
    // The fake bus is a process-wide instance, so it is reset again to leave no devices for later
    // tests.
    bus.reset();

    const auto& identifiers = GlobalRegistry<DetectorIdentifier>::instance();
    ASSERT_EQ(identifiers.size(), 1);
    EXPECT_TRUE(is<Ostrel2DetectorIdentifier>(identifiers[0]));

    const auto& updaters = GlobalRegistry<DetectorUpdater>::instance();
    ASSERT_EQ(updaters.size(), 1);
    EXPECT_TRUE(is<Ostrel2DetectorUpdater>(updaters[0]));

    // checkers of type 17, then 18, both up to 1.79.0
    const auto& checkers = GlobalRegistry<DetectorVersionChecker>::instance();
    ASSERT_EQ(checkers.size(), 2);
    for (int index = 0; index < 2; ++index) EXPECT_TRUE(is<MdSoftwareDetectorVersionChecker>(checkers[index]));
    const struct {
        DetectorType type;
        Version version;
        int first;
        int second;
    } judged[] = {
        {OSTREL2_MODEL_1, Version(1, 79, 0), DetectorVersionChecker::SUPPORTED, DetectorVersionChecker::NOT_APPLICABLE},
        {OSTREL2_MODEL_1, Version(1, 79, 1), DetectorVersionChecker::UNSUPPORTED, DetectorVersionChecker::NOT_APPLICABLE},
        {OSTREL2_MODEL_2, Version(1, 79, 0), DetectorVersionChecker::NOT_APPLICABLE, DetectorVersionChecker::SUPPORTED},
        {OSTREL2_MODEL_2, Version(1, 80, 0), DetectorVersionChecker::NOT_APPLICABLE, DetectorVersionChecker::UNSUPPORTED},
    };
    // Each checker answers only for its own type: a model-1 identity is NOT_APPLICABLE to the
    // second checker. Version 1.79.1 lies just past the first checker's upper end of 1.79.0, so it
    // is UNSUPPORTED.
    for (const auto& c : judged) {
        const Ostrel2SystemIdentity identity = identityOf(c.type, c.version);
        EXPECT_EQ(checkers[0]->checkSupport(identity), c.first) << c.type << " " << toString(c.version).toStdString();
        EXPECT_EQ(checkers[1]->checkSupport(identity), c.second) << c.type << " " << toString(c.version).toStdString();
    }

    const auto& passwords = GlobalRegistry<ZephonPasswordGenerator>::instance();
    ASSERT_EQ(passwords.size(), 2);
    // The indices pin the registration order: Ostrel2ZephonPasswordGenerator first,
    // CorranZephonPasswordGenerator second.
    EXPECT_TRUE(is<Ostrel2ZephonPasswordGenerator>(passwords[0]));
    EXPECT_TRUE(is<CorranZephonPasswordGenerator>(passwords[1]));

    // parser and extractor of type 17 (block OSL2CPM1) before those of type 18
    // (OSL2CPM2), with the first key set
    const QString package = data.filePath(QStringLiteral("package.zpk"));
    // The package is enciphered with the first key set, matching the true flag given to
    // configureAll above, so both parsers can open it.
    writePackage(package, vesk::BlockKeySet::FIRST);
    const auto& parsers = GlobalRegistry<FirmwareFileParser>::instance();
    const auto& extractors = GlobalRegistry<FirmwareImageExtractor>::instance();
    ASSERT_EQ(parsers.size(), 2);
    ASSERT_EQ(extractors.size(), 2);
    const struct {
        DetectorType type;
        std::uint8_t seed;
    } positions[] = {{OSTREL2_MODEL_1, model1Seed}, {OSTREL2_MODEL_2, model2Seed}};
    for (int index = 0; index < 2; ++index) {
        EXPECT_TRUE(is<Ostrel2FirmwareImageExtractor>(extractors[index]));
        // Both parsers read the same package, yet each must yield exactly one file. Its detector
        // type and the seed of its extracted image show that parser index 0 took the model-1 block
        // and index 1 the model-2 block.
        const auto files = parsers[index]->parse(package);
        ASSERT_EQ(files.size(), 1U) << index;
        EXPECT_EQ(files[0]->detectorType(), positions[index].type);
        const auto update = extractors[index]->extract(*files[0]);
        // A null result means the extractor returned some other kind of update, and it is checked
        // before controlPodImage is used.
        const auto* images = dynamic_cast<const HcuAndTalvikSystemUpdate*>(update.get());
        ASSERT_NE(images, nullptr) << index;
        // The image written out is compared byte for byte with the body made from the expected
        // seed, which shows the block was deciphered and not merely found.
        EXPECT_EQ(contentsOf(images->controlPodImage().fileName()), bytesOf(test::imageBody(100, positions[index].seed)));
    }

    const auto& factories = GlobalRegistry<ConnectionMechanismFactory>::instance();
    ASSERT_EQ(factories.size(), 1);
    EXPECT_TRUE(is<HidConnectionMechanismFactory>(factories[0]));
    const auto& managers = GlobalRegistry<ICatalogManager>::instance();
    ASSERT_EQ(managers.size(), 1);
    EXPECT_TRUE(is<HcuAndTalvikCatalogManager>(managers[0]));
}

TEST(Ostrel2ConfiguratorTest, TheSecondKeySetOpensOnlyPackagesPreparedWithIt) {
    const test::TestKeys keys;
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString first = data.filePath(QStringLiteral("first.zpk"));
    const QString second = data.filePath(QStringLiteral("second.zpk"));
    writePackage(first, vesk::BlockKeySet::FIRST);
    writePackage(second, vesk::BlockKeySet::SECOND);
    // Both packages are written once outside the loop. Each pass configures afresh into new empty
    // registries with one flag value, and every parser must open only the package enciphered with
    // the matching set, returning no file for the other.
    for (const bool useFirstKeySet : {true, false}) {
        test::EmptyRegistries registries;
        configureAll(QDir(data.path()), useFirstKeySet);
        const auto& parsers = GlobalRegistry<FirmwareFileParser>::instance();
        ASSERT_EQ(parsers.size(), 2);
        for (const auto& parser : parsers) {
            EXPECT_EQ(parser->parse(first).size(), useFirstKeySet ? 1U : 0U) << useFirstKeySet;
            EXPECT_EQ(parser->parse(second).size(), useFirstKeySet ? 0U : 1U) << useFirstKeySet;
        }
    }
}

TEST(ConfiguratorListTest, AnEmptyVisitorThrows) {
    // Calling an empty std::function throws std::bad_function_call, and the test expects that to
    // reach the caller instead of the empty visitor being skipped.
    EXPECT_THROW(forEachConfigurator({}), std::bad_function_call);
}

}  // namespace
}  // namespace kelo
