#pragma once

#include <cstdint>

#include "vesk/zephon/Codec.h"

namespace vesk::zephon {

// The frame codec of the USB HID link. See Mcobs1Codec.cpp for the layout.
class Mcobs1Codec : public Codec {
public:
    static constexpr std::uint32_t MAXIMUM_PAYLOAD = 0x3FFF;

    void decode(Notifier& notifier, Buffer& input, Buffer& scratch, FramePortal& portal) override;
    void encode(Notifier& notifier, std::uint8_t frameType, const Buffer& payload,
                Buffer& output) override;

private:
    enum State : std::uint8_t {
        IDLE = 0,
        FIRST_LENGTH = 1,
        SECOND_LENGTH = 2,
        FRAME_TYPE = 3,
        PAYLOAD = 4,
        CRC_HIGH = 5,
        CRC_LOW = 6,
        COMPLETE = 7,
    };

    void decodeByte(Notifier& notifier, std::uint8_t byte, Buffer& scratch, FramePortal& portal);
    void endBlock(Notifier& notifier, Buffer& scratch);
    void feed(Notifier& notifier, std::uint8_t byte, Buffer& scratch);
    void discard(Notifier& notifier);
    void finishFrame(Notifier& notifier, Buffer& scratch, FramePortal& portal);

    std::uint8_t state_ = IDLE;
    std::uint16_t receivedCrc_ = 0;
    std::uint8_t frameType_ = 0;
    std::uint16_t payloadLength_ = 0;
    std::uint8_t firstLengthByte_ = 0;
    std::uint8_t secondLengthByte_ = 0;
    std::uint16_t blockRemaining_ = 0;
    bool blockFull_ = false;
    // A frame was discarded inside a block: everything up to the next 0x00 is ignored.
    bool skipToDelimiter_ = false;
};

}  // namespace vesk::zephon
