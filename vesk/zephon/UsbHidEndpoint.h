#pragma once

// A byte transport over one USB HID device through hidapi.
//
// Output report, written whole on every write:
//
//   +-----------+----------------------------------------------+
//   | report id | REPORT_SIZE data bytes, zero padded          |
//   +-----------+----------------------------------------------+
//
// Input: non-blocking reads of up to REPORT_SIZE bytes, appended as they come.
// Output: hid_write blocks until the report has been handed over (or the backend gives up).
//
// While the device is closed (it failed to open, or a read or write failed)
// every call counts towards the reopen interval; once the count passes it,
// hid_open with the stored ids is tried once and the count starts again.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QString>

#include <hidapi/hidapi.h>

#include "vesk/zephon/Buffer.h"
#include "vesk/zephon/Endpoint.h"
#include "vesk/zephon/Notifier.h"

namespace vesk::zephon {

// What happens to bytes waiting to be sent while the device is closed.
enum class ClosedDeviceOutput : std::uint8_t { KEEP, DROP };

template <std::uint8_t REPORT_SIZE, std::uint8_t REPORT_ID>
class UsbHidEndpoint : public Endpoint {
public:
    // reopenInterval 0 never tries to reopen. vendorId and productId are what
    // a reopen attempt looks for.
    UsbHidEndpoint(ClosedDeviceOutput closedOutput, std::uint32_t reopenInterval,
                   std::uint16_t vendorId, std::uint16_t productId)
        : dropOutputWhileClosed_(closedOutput == ClosedDeviceOutput::DROP),
          reopenInterval_(reopenInterval),
          vendorId_(vendorId),
          productId_(productId) {}

    ~UsbHidEndpoint() override { close(); }

    UsbHidEndpoint(const UsbHidEndpoint&) = delete;
    UsbHidEndpoint& operator=(const UsbHidEndpoint&) = delete;

    // Closes any open device and opens the one at this hidapi path.
    bool openPath(const QString& path) {
        close();
        const QByteArray utf8 = path.toUtf8();
        device_ = hid_open_path(utf8.constData());
        if (device_ == nullptr) {
            return false;
        }
        hid_set_nonblocking(device_, 1);
        callsSinceLost_ = 0;
        return true;
    }

    bool isOpen() const { return device_ != nullptr; }

    // Sends at most one report: the first REPORT_SIZE held bytes.
    void write(Notifier& notifier, Buffer& transmit) override {
        if (!ensureOpen()) {
            if (dropOutputWhileClosed_) {
                transmit.clear();
            }
            return;
        }
        const std::uint32_t count = std::min<std::uint32_t>(transmit.size(), REPORT_SIZE);
        if (count == 0) {
            return;
        }
        outputReport_.fill(0);
        outputReport_[0] = REPORT_ID;
        std::memcpy(outputReport_.data() + 1, transmit.data(), count);
        // hid_write blocks, whatever the non-blocking setting (which only
        // affects reads), until the report has been handed over: a device that
        // stops taking reports stalls the caller here.
        const int result = hid_write(device_, outputReport_.data(), outputReport_.size());
        if (result < 0) {
            notifier.notifyError(NotifySource::ENDPOINT, NotifyError::DEVICE_IO_FAILED);
            if (dropOutputWhileClosed_) {
                transmit.clear();
            }
            close();
            return;
        }
        if (result == 0) {
            // nothing went out; the same bytes go on a later call
            return;
        }
        transmit.consume(notifier, count);
    }

    // Reads at most one report into the receive buffer.
    void read(Notifier& notifier, Buffer& receive) override {
        if (!ensureOpen()) {
            return;
        }
        if (receive.freeSpace() < REPORT_SIZE) {
            return;
        }
        std::uint8_t* space = receive.reserve(notifier, REPORT_SIZE);
        if (space == nullptr) {
            return;
        }
        const int result = hid_read(device_, space, REPORT_SIZE);
        if (result < 0) {
            notifier.notifyError(NotifySource::ENDPOINT, NotifyError::DEVICE_IO_FAILED);
            close();
            return;
        }
        if (result > 0) {
            receive.commit(notifier, static_cast<std::uint32_t>(result));
        }
    }

private:
    // True when the device is open, after a reopen attempt if one is due.
    bool ensureOpen() {
        if (device_ != nullptr) {
            return true;
        }
        if (reopenInterval_ == 0) {
            return false;
        }
        if (callsSinceLost_ < reopenInterval_) {
            ++callsSinceLost_;
            return false;
        }
        callsSinceLost_ = 0;
        device_ = hid_open(vendorId_, productId_, nullptr);
        if (device_ == nullptr) {
            return false;
        }
        hid_set_nonblocking(device_, 1);
        return true;
    }

    void close() {
        if (device_ != nullptr) {
            hid_close(device_);
            device_ = nullptr;
        }
    }

    hid_device* device_ = nullptr;
    bool dropOutputWhileClosed_;
    std::array<std::uint8_t, REPORT_SIZE + 1> outputReport_{};
    std::uint32_t reopenInterval_;
    std::uint32_t callsSinceLost_ = 0;
    std::uint16_t vendorId_;
    std::uint16_t productId_;
};

// The endpoint of the detectors' HID link: 64 data bytes per report, report id 0.
using DetectorHidEndpoint = UsbHidEndpoint<64, 0>;

}  // namespace vesk::zephon
