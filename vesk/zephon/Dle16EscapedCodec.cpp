// DLE-escaped frames.
//
//   +-------+-----+------+--------+---------+--------+-------+
//   | 10 02 | seq | type | length | payload | CRC-16 | 10 03 |
//   |       | 1   | 1    | 2      | L       | 2      |       |
//   +-------+-----+------+--------+---------+--------+-------+
//
//   DLE STX and DLE ETX are never escaped; every 0x10 from the sequence to
//   the CRC low byte is sent twice. Length and CRC are high byte first; the
//   CRC-16/SPI-FUJITSU covers type, length and payload, not the sequence.
//   The sequence counts the sender's frames and wraps at 256; a gap is
//   reported but the frame is still delivered.
//
// A DLE STX inside a frame can only come from a sender that gave up on a
// frame half way (a data 0x10 is always doubled), so it ends the broken
// frame and starts the next one instead of losing it too.

#include "vesk/zephon/Dle16EscapedCodec.h"

#include "vesk/zephon/Buffer.h"
#include "vesk/zephon/CodecSupport.h"
#include "vesk/zephon/Crc.h"
#include "vesk/zephon/FramePortal.h"
#include "vesk/zephon/Notifier.h"

namespace vesk::zephon {
namespace {

constexpr std::uint8_t DLE = 0x10;
constexpr std::uint8_t STX = 0x02;
constexpr std::uint8_t ETX = 0x03;

// Chaining the header sum into the payload sum gives the CRC of type, length and payload as one
// run. length bytes are read from payload, so it must hold at least that many.
std::uint16_t frameCrc(std::uint8_t frameType, std::uint16_t length, const std::uint8_t* payload) {
    const std::uint8_t header[3] = {frameType, static_cast<std::uint8_t>(length >> 8),
                                    static_cast<std::uint8_t>(length & 0xFF)};
    return crc16(payload, length, crc16(header, 3));
}

}  // namespace

void Dle16EscapedCodec::decode(Notifier& notifier, Buffer& input, Buffer& scratch,
                               FramePortal& portal) {
    const std::uint8_t* bytes = input.data();
    const std::uint32_t size = input.size();
    // Bytes are fed one by one into state kept in the codec, so a frame split over several calls
    // decodes the same as one delivered whole.
    for (std::uint32_t i = 0; i < size; ++i) {
        decodeByte(notifier, bytes[i], scratch, portal);
    }
}

void Dle16EscapedCodec::decodeByte(Notifier& notifier, std::uint8_t byte, Buffer& scratch,
                                   FramePortal& portal) {
    // Every DLE is held back until the next byte shows what it means; escapePending_ survives
    // between decode calls, so a DLE ending one input pairs with the first byte of the next.
    if (!escapePending_) {
        if (byte == DLE) {
            escapePending_ = true;
            return;
        }
        dataByte(notifier, byte, scratch);
        return;
    }

    escapePending_ = false;
    if (byte == STX) {
        // DLE STX restarts from any state, and the broken frame it cuts off is counted as
        // discarded only if one was in progress.
        if (state_ != IDLE) {
            discard(notifier);
        }
        startFrame(notifier, scratch);
        return;
    }
    switch (state_) {
    case IDLE:
        // Outside a frame, a DLE with anything other than STX is ignored, a stray DLE ETX
        // included.
        return;
    case END_MARK:
        if (byte == ETX) {
            finishFrame(notifier, scratch, portal);
            return;
        }
        discard(notifier);
        return;
    default:
        // Inside a frame, only a doubled DLE is data. Any other escape, such as DLE ETX arriving
        // before the CRC is complete, ends the frame as discarded.
        if (byte == DLE) {
            dataByte(notifier, byte, scratch);
            return;
        }
        discard(notifier);
        return;
    }
}

void Dle16EscapedCodec::startFrame(Notifier& notifier, Buffer& scratch) {
    // Payload bytes collect from the start of the cleared scratch, so after the payload state
    // scratch.size() equals the received length.
    scratch.clear();
    countCodecEvent(notifier, NotifyCount::FRAME_STARTED);
    state_ = SEQUENCE;
}

void Dle16EscapedCodec::dataByte(Notifier& notifier, std::uint8_t byte, Buffer& scratch) {
    switch (state_) {
    case IDLE:
        return;
    case SEQUENCE:
        receivedSequence_ = byte;
        // The expected sequence is one more than the last, wrapping at 256; the initial 255 makes
        // 0 the first expected. If 5 arrives after 3, the gap is counted, the frame goes on, and
        // the next frame is checked against 6.
        if (byte != static_cast<std::uint8_t>(lastReceivedSequence_ + 1)) {
            countCodecEvent(notifier, NotifyCount::SEQUENCE_MISMATCH);
        }
        lastReceivedSequence_ = byte;
        state_ = FRAME_TYPE;
        return;
    case FRAME_TYPE:
        frameType_ = byte;
        state_ = LENGTH_HIGH;
        return;
    case LENGTH_HIGH:
        payloadLength_ = static_cast<std::uint16_t>(byte << 8);
        state_ = LENGTH_LOW;
        return;
    case LENGTH_LOW:
        payloadLength_ = static_cast<std::uint16_t>(payloadLength_ | byte);
        // A zero length skips the payload state and goes straight to the CRC.
        state_ = payloadLength_ == 0 ? CRC_HIGH : PAYLOAD;
        return;
    case PAYLOAD:
        // If scratch refuses space the frame is dropped, and the rest of its bytes are ignored in
        // IDLE until the next DLE STX.
        if (!appendPayloadByte(notifier, scratch, byte)) {
            discard(notifier);
            return;
        }
        if (scratch.size() >= payloadLength_) {
            state_ = CRC_HIGH;
        }
        return;
    case CRC_HIGH:
        receivedCrc_ = static_cast<std::uint16_t>(byte << 8);
        state_ = CRC_LOW;
        return;
    case CRC_LOW:
        receivedCrc_ = static_cast<std::uint16_t>(receivedCrc_ | byte);
        state_ = END_MARK;
        return;
    case END_MARK:
    default:
        // the end mark must follow the CRC directly
        discard(notifier);
        return;
    }
}

void Dle16EscapedCodec::discard(Notifier& notifier) {
    countCodecEvent(notifier, NotifyCount::FRAME_DISCARDED);
    state_ = IDLE;
}

void Dle16EscapedCodec::finishFrame(Notifier& notifier, Buffer& scratch, FramePortal& portal) {
    // The state goes back to IDLE before the check and the delivery, so a bad CRC or the portal
    // call leaves the decoder ready for the next DLE STX.
    state_ = IDLE;
    if (frameCrc(frameType_, payloadLength_, scratch.data()) != receivedCrc_) {
        countCodecEvent(notifier, NotifyCount::CRC_MISMATCH);
        return;
    }
    deliverFrame(notifier, portal, frameType_, scratch);
}

void Dle16EscapedCodec::encode(Notifier& notifier, std::uint8_t frameType, const Buffer& payload,
                               Buffer& output) {
    const std::uint32_t size = payload.size();
    // The length field is two bytes, so longer payloads are refused and nothing is written.
    if (size > MAXIMUM_PAYLOAD) {
        countCodecEvent(notifier, NotifyCount::NOT_ENCODABLE);
        return;
    }
    const auto length = static_cast<std::uint16_t>(size);
    const std::uint16_t crc = frameCrc(frameType, length, payload.data());
    const std::uint8_t head[4] = {nextSequence_, frameType, static_cast<std::uint8_t>(length >> 8),
                                  static_cast<std::uint8_t>(length & 0xFF)};
    const std::uint8_t tail[2] = {static_cast<std::uint8_t>(crc >> 8),
                                  static_cast<std::uint8_t>(crc & 0xFF)};

    // The doubled DLEs are counted first so that one reserve of the exact frame size is enough.
    std::uint32_t escapes = 0;
    auto countEscapes = [&escapes](const std::uint8_t* bytes, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            escapes += bytes[i] == DLE;
        }
    };
    countEscapes(head, 4);
    countEscapes(payload.data(), length);
    countEscapes(tail, 2);

    // 10 covers DLE STX, the four head bytes, the two CRC bytes and DLE ETX. For example, three
    // payload bytes of which one is 0x10, with sequence 0x10, give 3 + 10 + 2 = 15.
    const std::uint32_t total = length + 10 + escapes;
    std::uint8_t* space = output.reserve(notifier, total);
    if (space == nullptr) {
        // A refused reserve writes nothing and leaves nextSequence_ unchanged, so the next frame
        // reuses this sequence number.
        countCodecEvent(notifier, NotifyCount::NOT_ENCODABLE);
        return;
    }
    std::uint32_t position = 0;
    auto putEscaped = [space, &position](const std::uint8_t* bytes, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            space[position++] = bytes[i];
            if (bytes[i] == DLE) {
                space[position++] = DLE;
            }
        }
    };
    space[position++] = DLE;
    space[position++] = STX;
    putEscaped(head, 4);
    putEscaped(payload.data(), length);
    putEscaped(tail, 2);
    space[position++] = DLE;
    space[position++] = ETX;
    // position ends equal to total, because putEscaped writes exactly the bytes counted above.
    output.commit(notifier, position);
    // The sequence advances only after a frame is committed and wraps at 256 through the uint8_t.
    ++nextSequence_;
}

}  // namespace vesk::zephon
