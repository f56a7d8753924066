/*
 * Declares the DLE-framed codec. Decoding is a byte-at-a-time state machine whose position, header
 * fields and pending-escape flag live in the object between decode calls. Encoding keeps only the
 * outgoing sequence counter. One object should therefore serve a single link direction pair and
 * must not be shared between links.
 */
#pragma once

#include <cstdint>

#include "vesk/zephon/Codec.h"

namespace vesk::zephon {

// A frame codec for byte links that bracket frames with DLE STX and DLE ETX.
// See Dle16EscapedCodec.cpp for the layout.
class Dle16EscapedCodec : public Codec {
public:
    // The largest value the two-byte length field can state.
    static constexpr std::uint32_t MAXIMUM_PAYLOAD = 0xFFFF;

    void decode(Notifier& notifier, Buffer& input, Buffer& scratch, FramePortal& portal) override;
    void encode(Notifier& notifier, std::uint8_t frameType, const Buffer& payload,
                Buffer& output) override;

private:
    // The states follow the order of the fields on the wire, ending with END_MARK, which waits for
    // DLE ETX.
    enum State : std::uint32_t {
        IDLE = 0,
        SEQUENCE = 1,
        FRAME_TYPE = 2,
        LENGTH_HIGH = 3,
        LENGTH_LOW = 4,
        PAYLOAD = 5,
        CRC_HIGH = 6,
        CRC_LOW = 7,
        END_MARK = 8,
    };

    void decodeByte(Notifier& notifier, std::uint8_t byte, Buffer& scratch, FramePortal& portal);
    void startFrame(Notifier& notifier, Buffer& scratch);
    void dataByte(Notifier& notifier, std::uint8_t byte, Buffer& scratch);
    void discard(Notifier& notifier);
    void finishFrame(Notifier& notifier, Buffer& scratch, FramePortal& portal);

    std::uint32_t state_ = IDLE;
    // Starting at 255 makes 0 the sequence expected in the first frame received.
    std::uint8_t lastReceivedSequence_ = 255;
    std::uint8_t receivedSequence_ = 0;
    std::uint16_t receivedCrc_ = 0;
    std::uint8_t frameType_ = 0;
    std::uint16_t payloadLength_ = 0;
    bool escapePending_ = false;
    std::uint8_t nextSequence_ = 0;
};

}  // namespace vesk::zephon
