#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fixtures/FakeHidapi.h"
#include "fixtures/ScopedRegistry.h"
#include "kelo/app/Configurator.h"
#include "kelo/app/Ostrel2Configurator.h"
#include "kelo/catalogue/FirmwareFileParser.h"
#include "kelo/catalogue/FirmwareImageExtractor.h"
#include "kelo/catalogue/HcuAndTalvikCatalogManager.h"
#include "kelo/catalogue/ICatalogManager.h"
#include "kelo/catalogue/Ostrel2FirmwareImageExtractor.h"
#include "kelo/device/ConnectionMechanismFactory.h"
#include "kelo/device/DetectorLocator.h"
#include "kelo/device/HidConnectionMechanismFactory.h"
#include "kelo/device/HidDetectorLocator.h"
#include "kelo/device/UsbIds.h"
#include "kelo/services/CorranZephonPasswordGenerator.h"
#include "kelo/services/DetectorIdentifier.h"
#include "kelo/services/DetectorVersionChecker.h"
#include "kelo/services/MdSoftwareDetectorVersionChecker.h"
#include "kelo/services/Ostrel2DetectorIdentifier.h"
#include "kelo/services/Ostrel2ZephonPasswordGenerator.h"
#include "kelo/services/ZephonPasswordGenerator.h"

namespace kelo {
namespace {

// Empty registries for the test, the previous entries back afterwards.
struct EmptyRegistries {
    test::ScopedRegistry<DetectorLocator> locators{{}};
    test::ScopedRegistry<DetectorIdentifier> identifiers{{}};
    test::ScopedRegistry<DetectorVersionChecker> checkers{{}};
    test::ScopedRegistry<ZephonPasswordGenerator> passwords{{}};
    test::ScopedRegistry<FirmwareFileParser> parsers{{}};
    test::ScopedRegistry<FirmwareImageExtractor> extractors{{}};
    test::ScopedRegistry<ConnectionMechanismFactory> factories{{}};
    test::ScopedRegistry<ICatalogManager> managers{{}};
};

template <typename Derived, typename Base>
bool is(const QSharedPointer<Base>& entry) {
    return dynamic_cast<const Derived*>(entry.data()) != nullptr;
}

TEST(Ostrel2ConfiguratorTest, TheVersionTableMapsBothEndsOfEachRow) {
    const auto table = Ostrel2Configurator().updaterVersionRanges();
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
    for (const auto& c : cases) EXPECT_EQ(level(c.version), c.level) << toString(c.version).toStdString();
}

TEST(Ostrel2ConfiguratorTest, TheRegisteredConfiguratorFillsEveryRegistryInOrder) {
    EmptyRegistries registries;
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    int configurators = 0;
    forEachConfigurator([&](const Configurator& configure) {
        ++configurators;
        configure(ApplicationConfiguration{QDir(data.path()), QUrl(), true});
    });
    ASSERT_EQ(configurators, 1);

    // the locator of 0x10A7 is asked before the one of 0x10A8
    test::FakeHidBus& bus = test::FakeHidBus::instance();
    bus.reset();
    bus.addDevice(MAKER_USB_VENDOR_ID, 0x10A8, "/dev/hidraw1");
    bus.addDevice(MAKER_USB_VENDOR_ID, 0x10A7, "/dev/hidraw0");
    bus.addDevice(0x1234, 0x10A7, "/dev/hidraw2");
    const auto& locators = GlobalRegistry<DetectorLocator>::instance();
    ASSERT_EQ(locators.size(), 2);
    EXPECT_EQ(locators[0]->locate(), QStringList{QStringLiteral("HID::0xf1d0::0x10a7::/dev/hidraw0")});
    EXPECT_EQ(locators[1]->locate(), QStringList{QStringLiteral("HID::0xf1d0::0x10a8::/dev/hidraw1")});
    bus.reset();
    const auto& identifiers = GlobalRegistry<DetectorIdentifier>::instance();
    ASSERT_EQ(identifiers.size(), 1);
    EXPECT_TRUE(is<Ostrel2DetectorIdentifier>(identifiers[0]));
    const auto& checkers = GlobalRegistry<DetectorVersionChecker>::instance();
    ASSERT_EQ(checkers.size(), 2);
    EXPECT_TRUE(is<MdSoftwareDetectorVersionChecker>(checkers[0]));
    const auto& passwords = GlobalRegistry<ZephonPasswordGenerator>::instance();
    ASSERT_EQ(passwords.size(), 2);
    EXPECT_TRUE(is<Ostrel2ZephonPasswordGenerator>(passwords[0]));
    EXPECT_TRUE(is<CorranZephonPasswordGenerator>(passwords[1]));
    EXPECT_EQ(GlobalRegistry<FirmwareFileParser>::instance().size(), 2);
    const auto& extractors = GlobalRegistry<FirmwareImageExtractor>::instance();
    ASSERT_EQ(extractors.size(), 2);
    EXPECT_TRUE(is<Ostrel2FirmwareImageExtractor>(extractors[0]));
    const auto& factories = GlobalRegistry<ConnectionMechanismFactory>::instance();
    ASSERT_EQ(factories.size(), 1);
    EXPECT_TRUE(is<HidConnectionMechanismFactory>(factories[0]));
    const auto& managers = GlobalRegistry<ICatalogManager>::instance();
    ASSERT_EQ(managers.size(), 1);
    EXPECT_TRUE(is<HcuAndTalvikCatalogManager>(managers[0]));
}

TEST(ConfiguratorListTest, AnEmptyVisitorThrows) {
    EXPECT_THROW(forEachConfigurator({}), std::bad_function_call);
}

}  // namespace
}  // namespace kelo
