/*
 * Enumerates HID devices through hidapi and turns each reported entry into a HID location string.
 */
#include "kelo/device/HidDetectorLocator.h"

#include <hidapi/hidapi.h>

#include "kelo/device/HidLocation.h"

namespace kelo {

HidDetectorLocator::HidDetectorLocator(std::uint16_t vendorId, std::uint16_t productId)
    : vendorId_(vendorId), productId_(productId) {}

QStringList HidDetectorLocator::locate() {
    QStringList locations;
    // hidapi treats 0 as a wildcard, so a vendor id or product id of 0 matches any device.
    hid_device_info* devices = hid_enumerate(vendorId_, productId_);
    for (const hid_device_info* device = devices; device != nullptr; device = device->next) {
        locations.append(makeHidLocation(device->vendor_id, device->product_id,
                                         QString::fromUtf8(device->path)));
    }
    // hidapi owns the list, so it is freed only after every path has been copied into a QString.
    hid_free_enumeration(devices);
    return locations;
}

}  // namespace kelo
