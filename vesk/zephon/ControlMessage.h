#pragma once

// Layout of a control message, the payload of a frame of type FrameType::CONTROL:
//
//   offset  width  field
//   0       1      kind in bits 7-6 (control::Mode), service in bits 5-0
//   1       2      command id, high byte first
//   3       1      ERROR only: error code (ZephonError)
//   4       1      ERROR only: inner kind, the kind of the message answered
//   5       4      ERROR only: four detail bytes, kept as received
//   3 or 9  rest   body; its layout depends on the command and the kind
//                  (for an ERROR, on the inner kind)

#include <cstdint>

namespace vesk::zephon {

// The service every command of the control set belongs to.
enum class ServiceId : std::uint8_t {
    CONTROL = 2,
};

namespace ControlMessage {
constexpr std::uint32_t HEADER_SIZE = 3;
constexpr std::uint8_t SERVICE_MASK = 0x3F;
constexpr unsigned KIND_SHIFT = 6;
// Services 0 to LAST_SERVICE are accepted on receipt.
constexpr std::uint8_t LAST_SERVICE = 6;
}  // namespace ControlMessage

}  // namespace vesk::zephon
