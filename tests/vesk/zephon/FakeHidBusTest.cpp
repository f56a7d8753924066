// The fake bus is what every device test stands on, so its own rules are
// checked here against what real hidapi does.
#include "fixtures/FakeHidapi.h"

#include <hidapi/hidapi.h>

#include <gtest/gtest.h>

namespace kelo::test {
namespace {

// Collects the path of each enumerated entry in list order, duplicates kept, and frees the list,
// so no call leaves an enumeration outstanding.
std::vector<std::string> listed(unsigned short vendorId, unsigned short productId) {
    std::vector<std::string> paths;
    hid_device_info* list = hid_enumerate(vendorId, productId);
    for (hid_device_info* entry = list; entry != nullptr; entry = entry->next) {
        paths.push_back(entry->path);
    }
    hid_free_enumeration(list);
    return paths;
}

TEST(FakeHidBusTest, EnumerateMatchesWithZeroAsWildcardAndListsDuplicates) {
    ScopedFakeHidBus bus;
    bus->addDevice(0x1234, 0x10A7, "a");
    bus->addDevice(0x1234, 0x10A8, "b")->setListedTimes(2);
    bus->addDevice(0x9999, 0x10A7, "c");
    // This device matches the ids but is marked not present, so no listing includes it.
    bus->addDevice(0x1234, 0x10A7, "gone")->setPresent(false);

    EXPECT_EQ(listed(0x1234, 0x10A7), (std::vector<std::string>{"a"}));
    EXPECT_EQ(listed(0x1234, 0), (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(listed(0, 0x10A7), (std::vector<std::string>{"a", "c"}));
    // With both ids as wildcards the list is a, b twice and c, four in all, without the absent
    // device.
    EXPECT_EQ(listed(0, 0).size(), 4u);
    EXPECT_TRUE(listed(0x4321, 0).empty());
    EXPECT_EQ(bus->outstandingEnumerations(), 0);
}

TEST(FakeHidBusTest, HandlesAreCountedAndMisuseIsRecorded) {
    ScopedFakeHidBus bus;
    auto device = bus->addDevice(0x1234, 0x10A7, "a");
    hid_device* first = hid_open_path("a");
    hid_device* second = hid_open(0x1234, 0x10A7, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(hid_open(0, 0, nullptr), nullptr);  // exact ids, like hidapi
    EXPECT_EQ(hid_open_path("b"), nullptr);
    // The handle from hid_open and the one from hid_open_path both land on device a.
    EXPECT_EQ(device->openCount(), 2);
    EXPECT_EQ(bus->openHandleCount(), 2);

    // Each refused write returns -1 and counts as one misuse. The first is a short report, the
    // second is 65 bytes whose first byte, the report id in hidapi, is 0x01.
    const unsigned char shortReport[10] = {};
    EXPECT_EQ(hid_write(first, shortReport, sizeof shortReport), -1);
    unsigned char wrongId[65] = {0x01};
    EXPECT_EQ(hid_write(first, wrongId, sizeof wrongId), -1);
    EXPECT_EQ(bus->apiMisuses(), 2);

    hid_close(first);
    hid_close(second);
    EXPECT_EQ(bus->openHandleCount(), 0);
    hid_close(second);  // twice
    // Closing an already closed handle is the third misuse, and the open-handle count stays at
    // zero.
    EXPECT_EQ(bus->apiMisuses(), 3);
}

TEST(FakeHidBusTest, StaleHandleFromBeforeAResetIsDeadButClosable) {
    hid_device* stale = nullptr;
    {
        // This bus is torn down at the end of the block while the handle it gave out is still
        // open.
        ScopedFakeHidBus bus;
        bus->addDevice(0x1234, 0x10A7, "a");
        stale = hid_open_path("a");
        ASSERT_NE(stale, nullptr);
    }
    ScopedFakeHidBus bus;
    unsigned char buffer[64];
    // Under the new bus the old handle fails to read, and closing it is neither a misuse nor
    // counted as an open handle.
    EXPECT_EQ(hid_read(stale, buffer, sizeof buffer), -1);
    hid_close(stale);
    EXPECT_EQ(bus->apiMisuses(), 0);
    EXPECT_EQ(bus->openHandleCount(), 0);
}

}  // namespace
}  // namespace kelo::test
