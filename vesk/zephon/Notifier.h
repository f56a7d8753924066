#pragma once

#include <cstdint>

namespace vesk::zephon {

// Diagnostics sink of a device link. Buffers, endpoints, codecs and
// connections never throw and never return error codes: they report what went
// wrong here and carry on, so a corrupt byte stream costs a frame, not the link.
class Notifier {
public:
    virtual ~Notifier() = default;

    virtual void notifyError(std::uint8_t source, std::uint8_t code) = 0;
    virtual void notifyCount(std::uint8_t source, std::uint8_t code, std::uint32_t increment) = 0;
};

// Who reports.
namespace NotifySource {
constexpr std::uint8_t BUFFER = 0;
constexpr std::uint8_t ENDPOINT = 1;
constexpr std::uint8_t CODEC = 2;
constexpr std::uint8_t CONNECTION = 3;
}  // namespace NotifySource

// notifyError codes.
namespace NotifyError {
constexpr std::uint8_t COMMIT_BEYOND_RESERVED = 0;  // buffer
constexpr std::uint8_t NO_SPACE = 1;                // codec
constexpr std::uint8_t CONSUME_BEYOND_HELD = 2;     // buffer
constexpr std::uint8_t CRC_MISMATCH = 3;            // codec
constexpr std::uint8_t NO_PAYLOAD_BUFFER = 4;       // connection
constexpr std::uint8_t DEVICE_IO_FAILED = 5;        // endpoint
}  // namespace NotifyError

// notifyCount codes of the codecs.
namespace NotifyCount {
constexpr std::uint8_t FRAME_STARTED = 0;
constexpr std::uint8_t FRAME_DISCARDED = 1;
constexpr std::uint8_t FRAME_ACCEPTED = 2;
constexpr std::uint8_t SEQUENCE_MISMATCH = 3;
constexpr std::uint8_t CRC_MISMATCH = 4;
constexpr std::uint8_t NOT_ENCODABLE = 5;
}  // namespace NotifyCount

// A notifier that ignores everything, for users that see link problems only
// as missing answers.
class SilentNotifier : public Notifier {
public:
    void notifyError(std::uint8_t, std::uint8_t) override {}
    void notifyCount(std::uint8_t, std::uint8_t, std::uint32_t) override {}
};

}  // namespace vesk::zephon
