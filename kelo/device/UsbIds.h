#pragma once

#include <array>
#include <cstdint>

namespace kelo {

// The maker's USB vendor id, used by the detector locators and by the HID
// connection-mechanism factory's vendor check.
constexpr std::uint16_t MAKER_USB_VENDOR_ID = 0xF1D0;

// The product ids of the supported detectors.
constexpr std::array<std::uint16_t, 2> DETECTOR_USB_PRODUCT_IDS = {0x10A7, 0x10A8};

}  // namespace kelo
