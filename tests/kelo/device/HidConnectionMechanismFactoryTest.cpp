/*
 * Tests HidConnectionMechanismFactory against a fake HID bus that holds a device at the shared
 * location string. The factory hands out one mechanism per location for as long as any holder
 * keeps it, and opens the device again once all holders let go. It refuses another vendor id, a
 * malformed string, a non-HID string, or a path with no device. It opens nothing without a codec
 * factory. The locator test checks how ids are written and that each listed interface is reported.
 */
#include "kelo/device/HidConnectionMechanismFactory.h"

#include <gtest/gtest.h>

#include "fixtures/FakeHidapi.h"
#include "fixtures/LogCapture.h"
#include "kelo/device/CodecFactories.h"
#include "kelo/device/HidDetectorLocator.h"
#include "kelo/device/UsbIds.h"

namespace kelo {
namespace {

const QString location = QStringLiteral("HID::0xf1d0::0x10a7::/dev/hidraw0");

class HidConnectionMechanismFactoryTest : public ::testing::Test {
protected:
    HidConnectionMechanismFactoryTest() {
        // 0x10A7 matches the product id written in location, so create(location) reaches this
        // device.
        device_ = bus_->addDevice(MAKER_USB_VENDOR_ID, 0x10A7, "/dev/hidraw0");
    }

    test::ScopedFakeHidBus bus_;
    test::LogCapture log_;
    std::shared_ptr<test::FakeHidDevice> device_;
    HidConnectionMechanismFactory factory_{mcobs1CodecFactory};
};

TEST_F(HidConnectionMechanismFactoryTest, SharesTheMechanismWhileItIsHeld) {
    auto first = factory_.create(location);
    auto second = factory_.create(location);
    ASSERT_TRUE(first);
    // The second create returns the same mechanism, so the device is opened once.
    EXPECT_EQ(first, second);
    EXPECT_EQ(device_->openCount(), 1);

    first.reset();
    second.reset();
    EXPECT_EQ(device_->openHandles(), 0);
    // Both holders have let go and the handle is closed, so a new create opens the device a second
    // time.
    auto third = factory_.create(location);
    ASSERT_TRUE(third);
    EXPECT_EQ(device_->openCount(), 2);
}

TEST_F(HidConnectionMechanismFactoryTest, AcceptsAnyProductIdOfTheMakersVendorId) {
    bus_->addDevice(MAKER_USB_VENDOR_ID, 0x1234, "/dev/hidraw9");
    EXPECT_TRUE(factory_.create("HID::0xf1d0::0x1234::/dev/hidraw9"));
}

TEST_F(HidConnectionMechanismFactoryTest, RefusesWhatItCannotServe) {
    struct Case {
        const char* location;
        QStringList messages;
    };
    // Only the bad vendor id and the missing path log a line. The tunnel string, the unknown
    // string and the absent device are refused silently.
    const Case cases[] = {
        {"HID::0x0001::0x10a7::/dev/hidraw0", {"Unexpected VID: 1"}},
        {"TNLV3::1::OUT::0::HID::0xf1d0::0x10a7::/dev/hidraw0", {}},
        {"anything", {}},
        {"HID::0xf1d0::0x10a7", {"HID detector location information is Invalid"}},
        {"HID::0xf1d0::0x10a7::/dev/hidraw5", {}},  // nothing there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        log_.clear();
        EXPECT_FALSE(factory_.create(c.location));
        EXPECT_EQ(log_.texts(), c.messages);
    }
    EXPECT_EQ(device_->openCount(), 0);
}

TEST_F(HidConnectionMechanismFactoryTest, WithoutCodecFactoryOpensNothing) {
    // An empty CodecFactory: each create logs one critical line and never calls hid_open_path.
    HidConnectionMechanismFactory factory{CodecFactory()};
    EXPECT_FALSE(factory.create(location));
    EXPECT_FALSE(factory.create(location));
    EXPECT_EQ(log_.texts(QtCriticalMsg), (QStringList{"The codec factory has not been set!",
                                                      "The codec factory has not been set!"}));
    EXPECT_EQ(bus_->callCount("hid_open_path"), 0);
}

TEST_F(HidConnectionMechanismFactoryTest, DeviceThatCouldNotBeOpenedIsTriedAgain) {
    // A failed open is not remembered. Once the device can be opened, create succeeds.
    device_->setOpenable(false);
    EXPECT_FALSE(factory_.create(location));
    device_->setOpenable(true);
    EXPECT_TRUE(factory_.create(location));
}

TEST_F(HidConnectionMechanismFactoryTest, LocatorWritesIdsAsFourLowerCaseHexDigits) {
    auto small = bus_->addDevice(0x00AB, 0x0C0D, "a::b?");
    // Listed twice, so the locator reports the location twice. The path is written as given, ::
    // included.
    small->setListedTimes(2);  // two HID interfaces

    HidDetectorLocator maker(MAKER_USB_VENDOR_ID, 0x10A7);
    HidDetectorLocator other(0x00AB, 0x0C0D);
    HidDetectorLocator none(MAKER_USB_VENDOR_ID, 0x10A8);
    EXPECT_EQ(maker.locate(), QStringList{location});
    // Ids are written as 0x plus four lowercase hex digits, so 0xAB becomes 0x00ab.
    EXPECT_EQ(other.locate(), (QStringList{"HID::0x00ab::0x0c0d::a::b?", "HID::0x00ab::0x0c0d::a::b?"}));
    EXPECT_TRUE(none.locate().isEmpty());
    EXPECT_EQ(bus_->outstandingEnumerations(), 0);
}

}  // namespace
}  // namespace kelo
