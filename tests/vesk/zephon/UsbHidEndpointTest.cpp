/*
 * Drives DetectorHidEndpoint against a fake hidapi bus that holds one device at PATH with ids
 * 0x1234 and 0x10A7. It covers opening by path, sending the transmit buffer as zero-padded 64-byte
 * reports, and reading one 64-byte report per call into the receive buffer. It also covers closing
 * on I/O failure, and reopening by vendor and product id after a set number of calls made while
 * closed. The tests show what the constructor arguments do: a policy for output queued while
 * closed, a reopen interval counted in calls (0 turns reopening off), and the vendor and product
 * ids used to reopen. The fixture's endpoint uses ids 0 and 0, so its reopen attempts cannot find
 * the device.
 */
#include "vesk/zephon/UsbHidEndpoint.h"

#include <gtest/gtest.h>

#include "fixtures/CodecHarness.h"
#include "fixtures/FakeHidapi.h"
#include "fixtures/RecordingNotifier.h"

namespace vesk::zephon {
namespace {

using kelo::test::Bytes;
using kelo::test::FakeHidDevice;
using kelo::test::HidReport;
using kelo::test::RecordingNotifier;
using kelo::test::ScopedFakeHidBus;

// Endpoint failures are expected under this source, not under the codec's.
constexpr std::uint8_t ENDPOINT = NotifySource::ENDPOINT;
const QString PATH = QStringLiteral("/dev/hidraw3");

// The cast wraps at 256, so first = 0xF0 with length 3 gives F0 F1 F2.
Bytes counting(std::size_t length, std::uint8_t first = 1) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

// The report is value-initialised, so whatever data does not cover stays zero; this matches the
// padding the endpoint is expected to add. Data longer than a report would run past its end.
HidReport reportOf(const Bytes& data) {
    HidReport report{};
    std::copy(data.begin(), data.end(), report.begin());
    return report;
}

class UsbHidEndpointTest : public ::testing::Test {
protected:
    // The device is added through bus, which is declared before device and so is already built
    // when this initializer runs.
    UsbHidEndpointTest() : device(bus->addDevice(0x1234, 0x10A7, PATH.toStdString())) {}

    // As the connection-mechanism factory builds it.
    DetectorHidEndpoint endpoint{ClosedDeviceOutput::DROP, 50, 0, 0};
    ScopedFakeHidBus bus;
    std::shared_ptr<FakeHidDevice> device;
    RecordingNotifier notifier;
    StdVectorBuffer transmit;
    StdVectorBuffer receive;

    // Appends to the transmit buffer through the shared fill helper, in the same way the
    // endpoint's producer would.
    void queue(const Bytes& bytes) { kelo::test::fill(transmit, notifier, bytes.data(), bytes.size()); }
};

// The fake counts a read on a blocking handle with no data waiting as misuse, so a zero here shows
// that openPath set non-blocking mode.
TEST_F(UsbHidEndpointTest, OpenPathOpensNonBlocking) {
    ASSERT_TRUE(endpoint.openPath(PATH));
    EXPECT_TRUE(endpoint.isOpen());
    EXPECT_EQ(device->openHandles(), 1);
    EXPECT_EQ(bus->callCount("hid_set_nonblocking"), 1);
    // an empty read must not block
    endpoint.read(notifier, receive);
    EXPECT_EQ(bus->apiMisuses(), 0);
}

// Both the refused device and a path with no device must fail, and neither may leave a handle
// open.
TEST_F(UsbHidEndpointTest, OpenPathFailureLeavesItClosed) {
    device->setOpenable(false);
    EXPECT_FALSE(endpoint.openPath(PATH));
    EXPECT_FALSE(endpoint.isOpen());
    EXPECT_FALSE(endpoint.openPath(QStringLiteral("/dev/hidraw9")));
    EXPECT_EQ(bus->openHandleCount(), 0);
}

// Opening twice runs two real opens, but only one handle stays open, so the second open first
// released the first handle.
TEST_F(UsbHidEndpointTest, OpenPathAgainClosesTheFirstHandle) {
    ASSERT_TRUE(endpoint.openPath(PATH));
    ASSERT_TRUE(endpoint.openPath(PATH));
    EXPECT_EQ(device->openCount(), 2);
    EXPECT_EQ(device->openHandles(), 1);
}

// The inner block ends the endpoint's life, so the handle count afterwards shows what the
// destructor did.
TEST_F(UsbHidEndpointTest, DestructorClosesTheDevice) {
    {
        DetectorHidEndpoint scoped(ClosedDeviceOutput::DROP, 50, 0, 0);
        ASSERT_TRUE(scoped.openPath(PATH));
        EXPECT_EQ(bus->openHandleCount(), 1);
    }
    EXPECT_EQ(bus->openHandleCount(), 0);
    EXPECT_EQ(bus->apiMisuses(), 0);
}

// Ten bytes fill the start of one report and the rest of it is zeros; the whole ten bytes leave
// the buffer at once.
TEST_F(UsbHidEndpointTest, TenBytesLeaveAsOneZeroPaddedReport) {
    ASSERT_TRUE(endpoint.openPath(PATH));
    queue(counting(10));
    endpoint.write(notifier, transmit);
    ASSERT_EQ(device->outputReports().size(), 1u);
    EXPECT_EQ(device->outputReports()[0], reportOf(counting(10)));
    EXPECT_EQ(transmit.size(), 0u);
    // the fake accepts only whole 65-byte reports with report id 0
    EXPECT_EQ(bus->apiMisuses(), 0);
}

// Each write sends at most one report of 64 bytes: 100 bytes leave as 64, then 36. The third call
// finds an empty buffer and makes no hid_write call, which is why the count is 2 and not 3.
TEST_F(UsbHidEndpointTest, HundredBytesLeaveAsSixtyFourThenThirtySix) {
    ASSERT_TRUE(endpoint.openPath(PATH));
    const Bytes bytes = counting(100);
    queue(bytes);
    endpoint.write(notifier, transmit);
    EXPECT_EQ(transmit.size(), 36u);
    endpoint.write(notifier, transmit);
    EXPECT_EQ(transmit.size(), 0u);
    endpoint.write(notifier, transmit);  // nothing left: no report

    ASSERT_EQ(device->outputReports().size(), 2u);
    EXPECT_EQ(device->outputReports()[0], reportOf(Bytes(bytes.begin(), bytes.begin() + 64)));
    EXPECT_EQ(device->outputReports()[1], reportOf(Bytes(bytes.begin() + 64, bytes.end())));
    EXPECT_EQ(bus->callCount("hid_write"), 2);
}

// A result of 0 counts as nothing sent: the bytes stay queued, no error is filed, and the device
// stays open, so the next write sends the same report.
TEST_F(UsbHidEndpointTest, WriteResultZeroSendsTheSameBytesAgain) {
    ASSERT_TRUE(endpoint.openPath(PATH));
    device->scriptWriteResult(0);
    queue(counting(10));
    endpoint.write(notifier, transmit);
    EXPECT_EQ(transmit.size(), 10u);
    EXPECT_TRUE(device->outputReports().empty());
    endpoint.write(notifier, transmit);
    ASSERT_EQ(device->outputReports().size(), 1u);
    EXPECT_EQ(device->outputReports()[0], reportOf(counting(10)));
    EXPECT_TRUE(endpoint.isOpen());
    EXPECT_EQ(notifier.errorCount(), 0);
}

// A failed write files DEVICE_IO_FAILED, closes the handle and, under DROP, empties the transmit
// buffer.
TEST_F(UsbHidEndpointTest, WriteFailureClosesAndDropsOutput) {
    ASSERT_TRUE(endpoint.openPath(PATH));
    device->scriptWriteResult(-1);
    queue(counting(100));
    endpoint.write(notifier, transmit);
    EXPECT_EQ(notifier.errors(ENDPOINT, NotifyError::DEVICE_IO_FAILED), 1);
    EXPECT_FALSE(endpoint.isOpen());
    EXPECT_EQ(transmit.size(), 0u);
    EXPECT_EQ(bus->openHandleCount(), 0);

    // while closed, later output is dropped too
    queue(counting(5));
    // While closed under DROP, each write discards whatever has been queued, and nothing reaches
    // the device.
    endpoint.write(notifier, transmit);
    EXPECT_EQ(transmit.size(), 0u);
    EXPECT_TRUE(device->outputReports().empty());
}

TEST_F(UsbHidEndpointTest, KeptOutputSurvivesAWriteFailure) {
    // KEEP with a reopen interval of 0: the endpoint never reopens, and queued output waits in the
    // buffer.
    DetectorHidEndpoint keeping(ClosedDeviceOutput::KEEP, 0, 0, 0);
    ASSERT_TRUE(keeping.openPath(PATH));
    device->scriptWriteResult(-1);
    queue(counting(10));
    keeping.write(notifier, transmit);
    EXPECT_FALSE(keeping.isOpen());
    // A write while closed keeps all ten bytes queued, unlike DROP.
    keeping.write(notifier, transmit);
    EXPECT_EQ(transmit.size(), 10u);
}

// Three bytes already held show that reads append and do not overwrite.
TEST_F(UsbHidEndpointTest, ReadAppendsOneReportPerCall) {
    ASSERT_TRUE(endpoint.openPath(PATH));
    device->queueInputReport(counting(64));
    device->queueInputReport({0xAA});
    kelo::test::fill(receive, notifier, counting(3, 0xF0).data(), 3);

    endpoint.read(notifier, receive);
    EXPECT_EQ(receive.size(), 3u + 64u);
    // Each read adds a full 64 bytes, even for a one-byte report, so the second read brings the
    // size from 67 to 131, and 0xAA is followed by 63 zeros.
    endpoint.read(notifier, receive);
    EXPECT_EQ(receive.size(), 3u + 128u);
    Bytes expected = counting(3, 0xF0);
    const Bytes first = counting(64);
    expected.insert(expected.end(), first.begin(), first.end());
    expected.push_back(0xAA);
    expected.resize(3 + 128, 0x00);
    EXPECT_EQ(kelo::test::held(receive), expected);
}

TEST_F(UsbHidEndpointTest, ReadWithNothingWaitingLeavesTheBufferAlone) {
    ASSERT_TRUE(endpoint.openPath(PATH));
    // With nothing waiting, the buffer size stays 0 and no error is filed.
    endpoint.read(notifier, receive);
    EXPECT_EQ(receive.size(), 0u);
    // the uncommitted reservation is not held: the next report lands at the start
    device->queueInputReport({0x01, 0x02});
    endpoint.read(notifier, receive);
    ASSERT_EQ(receive.size(), 64u);
    EXPECT_EQ(receive.data()[0], 0x01);
    EXPECT_EQ(notifier.errorCount(), 0);
}

// A failed read files one DEVICE_IO_FAILED error, closes the handle and adds nothing to the
// buffer.
TEST_F(UsbHidEndpointTest, ReadFailureClosesTheDevice) {
    ASSERT_TRUE(endpoint.openPath(PATH));
    device->scriptReadResult(-1);
    endpoint.read(notifier, receive);
    EXPECT_EQ(notifier.errors(ENDPOINT, NotifyError::DEVICE_IO_FAILED), 1);
    EXPECT_FALSE(endpoint.isOpen());
    EXPECT_EQ(receive.size(), 0u);
    EXPECT_EQ(bus->openHandleCount(), 0);
}

// Removing the device makes the next call fail in the same way as a scripted -1.
TEST_F(UsbHidEndpointTest, UnpluggedDeviceFailsTheNextCall) {
    ASSERT_TRUE(endpoint.openPath(PATH));
    device->setPresent(false);
    endpoint.read(notifier, receive);
    EXPECT_EQ(notifier.errors(ENDPOINT, NotifyError::DEVICE_IO_FAILED), 1);
    EXPECT_FALSE(endpoint.isOpen());
    // plugged in again, the old handle stays dead; nothing reopens it by path
    device->setPresent(true);
    // This is the first call while closed, far below the 50-call interval, and any later reopen
    // would go by ids, not by this path.
    endpoint.read(notifier, receive);
    EXPECT_FALSE(endpoint.isOpen());
}

// After the failure, calls 1 to 50 while closed do nothing but count. Reads and writes share the
// counter, and the writes drop their four bytes. Call 51 tries hid_open with ids 0 and 0, which
// matches nothing, and the counter then starts over, so the next attempt comes on the 51st call
// after that.
TEST_F(UsbHidEndpointTest, FiftyFirstCallWhileClosedTriesToReopen) {
    ASSERT_TRUE(endpoint.openPath(PATH));
    device->scriptReadResult(-1);
    endpoint.read(notifier, receive);
    ASSERT_FALSE(endpoint.isOpen());
    // Clears the calls made by the first open and the failed read, so the counts below cover only
    // the closed period.
    bus->clearCalls();

    // reads and writes count together
    for (int call = 1; call <= 50; ++call) {
        if (call % 2 == 0) {
            queue(counting(4));
            endpoint.write(notifier, transmit);
            EXPECT_EQ(transmit.size(), 0u) << call;
        } else {
            endpoint.read(notifier, receive);
        }
    }
    EXPECT_EQ(bus->callCount("hid_open"), 0);
    endpoint.read(notifier, receive);
    ASSERT_EQ(bus->callCount("hid_open"), 1);
    EXPECT_EQ(bus->calls()[0].function, "hid_open");
    // The ids are passed as four hex digits each, vendor first, joined by a colon.
    EXPECT_EQ(bus->calls()[0].argument, "0000:0000");
    EXPECT_FALSE(endpoint.isOpen());  // ids 0 and 0 match no device
    // A failed reopen makes no other hidapi call, such as setting non-blocking mode.
    EXPECT_EQ(bus->calls().size(), 1u);

    for (int call = 0; call < 50; ++call) {
        endpoint.read(notifier, receive);
    }
    EXPECT_EQ(bus->callCount("hid_open"), 1);
    endpoint.read(notifier, receive);
    EXPECT_EQ(bus->callCount("hid_open"), 2);
}

TEST_F(UsbHidEndpointTest, ReopenWithMatchingIdsCarriesOnWithTheCall) {
    // Interval 2 with ids that match the fake device: after openPath fails, the first two reads do
    // nothing and the third reopens.
    DetectorHidEndpoint reopening(ClosedDeviceOutput::DROP, 2, 0x1234, 0x10A7);
    EXPECT_FALSE(reopening.openPath(QStringLiteral("/dev/none")));
    device->queueInputReport({0x42});
    reopening.read(notifier, receive);
    reopening.read(notifier, receive);
    EXPECT_EQ(receive.size(), 0u);
    // The read that triggers the reopen goes on to read the queued report, so 0x42 arrives on this
    // same call, padded to 64 bytes.
    reopening.read(notifier, receive);
    EXPECT_TRUE(reopening.isOpen());
    ASSERT_EQ(receive.size(), 64u);
    EXPECT_EQ(receive.data()[0], 0x42);
    EXPECT_EQ(bus->apiMisuses(), 0);  // made non-blocking after the reopen
}

// Two hundred calls while closed with interval 0 never try hid_open, even though these ids would
// match.
TEST_F(UsbHidEndpointTest, ReopenIntervalZeroNeverReopens) {
    DetectorHidEndpoint never(ClosedDeviceOutput::DROP, 0, 0x1234, 0x10A7);
    for (int call = 0; call < 200; ++call) {
        never.read(notifier, receive);
    }
    EXPECT_EQ(bus->callCount("hid_open"), 0);
}

}  // namespace
}  // namespace vesk::zephon
