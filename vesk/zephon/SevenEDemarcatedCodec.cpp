// 0x7E-demarcated frames: no escaping and no end mark, the length field says
// where a frame ends.
//
//   offset 0  1 byte   0x7E
//          1  1 byte   sequence, the sender's frame counter (wraps at 256)
//          2  1 byte   CRC-8/MAXIM-DOW of the payload (0x00 when empty)
//          3  1 byte   frame type
//          4  2 bytes  payload length L, high byte first
//          6  L bytes  payload
//
// A receiver whose last sequence is 0 (its initial value) does not check the
// sequence of the next frame. A length above the receiver's maximum payload
// drops the frame at once, and the bytes after it are searched for 0x7E.

#include "vesk/zephon/SevenEDemarcatedCodec.h"

#include <algorithm>
#include <cstring>

#include "vesk/zephon/Buffer.h"
#include "vesk/zephon/CodecSupport.h"
#include "vesk/zephon/Crc.h"
#include "vesk/zephon/FramePortal.h"
#include "vesk/zephon/Notifier.h"

namespace vesk::zephon {
namespace {

constexpr std::uint8_t START_MARK = 0x7E;

}  // namespace

SevenEDemarcatedCodec::SevenEDemarcatedCodec(std::uint16_t maximumPayload)
    : maximumPayload_(maximumPayload) {}

void SevenEDemarcatedCodec::decode(Notifier& notifier, Buffer& input, Buffer& scratch,
                                   FramePortal& portal) {
    const std::uint8_t* bytes = input.data();
    const std::uint32_t size = input.size();
    std::uint32_t i = 0;
    while (i < size) {
        const std::uint8_t byte = bytes[i];
        switch (state_) {
        case IDLE:
            if (bytesToSkip_ > 0) {
                --bytesToSkip_;
            } else if (byte == START_MARK) {
                scratch.clear();
                countCodecEvent(notifier, NotifyCount::FRAME_STARTED);
                state_ = SEQUENCE;
            }
            ++i;
            break;
        case SEQUENCE:
            receivedSequence_ = byte;
            if (lastSequence_ != 0 && byte != static_cast<std::uint8_t>(lastSequence_ + 1)) {
                countCodecEvent(notifier, NotifyCount::SEQUENCE_MISMATCH);
            }
            state_ = CRC;
            ++i;
            break;
        case CRC:
            receivedCrc_ = byte;
            state_ = FRAME_TYPE;
            ++i;
            break;
        case FRAME_TYPE:
            frameType_ = byte;
            state_ = LENGTH_HIGH;
            ++i;
            break;
        case LENGTH_HIGH:
            payloadLength_ = static_cast<std::uint16_t>(byte << 8);
            state_ = LENGTH_LOW;
            ++i;
            break;
        case LENGTH_LOW:
            payloadLength_ = static_cast<std::uint16_t>(payloadLength_ | byte);
            ++i;
            if (payloadLength_ > maximumPayload_) {
                countCodecEvent(notifier, NotifyCount::FRAME_DISCARDED);
                state_ = IDLE;
                break;
            }
            lastSequence_ = receivedSequence_;
            if (payloadLength_ == 0) {
                checkFrame(notifier, scratch, portal);
                break;
            }
            state_ = PAYLOAD;
            break;
        case PAYLOAD: {
            // take as much of the payload as this input holds in one copy
            const std::uint32_t missing = payloadLength_ - scratch.size();
            const std::uint32_t take = std::min(missing, size - i);
            std::uint8_t* space = scratch.reserve(notifier, take);
            if (space == nullptr) {
                notifier.notifyError(NotifySource::CODEC, NotifyError::NO_SPACE);
                countCodecEvent(notifier, NotifyCount::FRAME_DISCARDED);
                state_ = IDLE;
                // the rest of this payload, this byte included, is skipped while idle
                bytesToSkip_ = static_cast<std::uint16_t>(missing);
                break;
            }
            std::memcpy(space, bytes + i, take);
            scratch.commit(notifier, take);
            i += take;
            if (scratch.size() >= payloadLength_) {
                checkFrame(notifier, scratch, portal);
            }
            break;
        }
        default:
            state_ = IDLE;
            break;
        }
    }
}

void SevenEDemarcatedCodec::checkFrame(Notifier& notifier, Buffer& scratch, FramePortal& portal) {
    state_ = IDLE;
    if (crc8(scratch.data(), scratch.size()) != receivedCrc_) {
        notifier.notifyError(NotifySource::CODEC, NotifyError::CRC_MISMATCH);
        countCodecEvent(notifier, NotifyCount::FRAME_DISCARDED);
        countCodecEvent(notifier, NotifyCount::CRC_MISMATCH);
        return;
    }
    countCodecEvent(notifier, NotifyCount::FRAME_ACCEPTED);
    deliverFrame(notifier, portal, frameType_, scratch);
}

void SevenEDemarcatedCodec::encode(Notifier& notifier, std::uint8_t frameType,
                                   const Buffer& payload, Buffer& output) {
    const std::uint32_t length = payload.size();
    if (length > MAXIMUM_ENCODABLE) {
        notifier.notifyError(NotifySource::CODEC, NotifyError::NO_SPACE);
        countCodecEvent(notifier, NotifyCount::NOT_ENCODABLE);
        return;
    }
    std::uint8_t* space = output.reserve(notifier, length + 6);
    if (space == nullptr) {
        notifier.notifyError(NotifySource::CODEC, NotifyError::NO_SPACE);
        countCodecEvent(notifier, NotifyCount::NOT_ENCODABLE);
        return;
    }
    space[0] = START_MARK;
    space[1] = nextSequence_;
    space[2] = crc8(payload.data(), length);
    space[3] = frameType;
    space[4] = static_cast<std::uint8_t>(length >> 8);
    space[5] = static_cast<std::uint8_t>(length & 0xFF);
    if (length > 0) {
        std::memcpy(space + 6, payload.data(), length);
    }
    output.commit(notifier, length + 6);
    ++nextSequence_;
}

}  // namespace vesk::zephon
