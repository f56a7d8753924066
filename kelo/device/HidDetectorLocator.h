#pragma once

#include <cstdint>

#include "kelo/device/DetectorLocator.h"

namespace kelo {

// Lists the HID devices of one vendor id and product id as HID locations,
// one per entry hidapi reports (a device with several HID interfaces yields
// several locations). Holds no state between calls.
class HidDetectorLocator : public DetectorLocator {
public:
    HidDetectorLocator(std::uint16_t vendorId, std::uint16_t productId);

    QStringList locate() override;

private:
    std::uint16_t vendorId_;
    std::uint16_t productId_;
};

}  // namespace kelo
