/*
 * Declares the 0x7E codec: decode moves each byte through State, keeping header fields in members
 * so a frame may span calls, and checkFrame finishes it.
 */
#pragma once

#include <cstdint>

#include "vesk/zephon/Codec.h"

namespace vesk::zephon {

// A frame codec for byte links whose frames start with 0x7E and carry their
// length. See SevenEDemarcatedCodec.cpp for the layout.
class SevenEDemarcatedCodec : public Codec {
public:
    // The most the two-byte length field can state; encode refuses longer payloads.
    static constexpr std::uint32_t MAXIMUM_ENCODABLE = 0xFFFF;

    explicit SevenEDemarcatedCodec(std::uint16_t maximumPayload);

    void decode(Notifier& notifier, Buffer& input, Buffer& scratch, FramePortal& portal) override;
    void encode(Notifier& notifier, std::uint8_t frameType, const Buffer& payload,
                Buffer& output) override;

private:
    enum State : std::uint32_t {
        IDLE = 0,
        SEQUENCE = 1,
        CRC = 2,
        FRAME_TYPE = 3,
        LENGTH_HIGH = 4,
        LENGTH_LOW = 5,
        PAYLOAD = 6,
    };

    void checkFrame(Notifier& notifier, Buffer& scratch, FramePortal& portal);

    std::uint32_t state_ = IDLE;
    // The rest of a payload dropped for lack of scratch space, passed over while IDLE rather than
    // searched for 0x7E.
    std::uint16_t bytesToSkip_ = 0;
    // Zero skips the next sequence check.
    std::uint8_t lastSequence_ = 0;
    std::uint8_t receivedSequence_ = 0;
    std::uint8_t receivedCrc_ = 0;
    std::uint8_t frameType_ = 0;
    std::uint16_t payloadLength_ = 0;
    std::uint8_t nextSequence_ = 0;
    std::uint16_t maximumPayload_;
};

}  // namespace vesk::zephon
