// Zephon frames on the USB HID link.
//
// Frame content, multi-byte values high byte first:
//
//   +-----------+------+-----------+--------+
//   | length    | type | payload   | CRC-16 |
//   | 1-2 bytes | 1    | L bytes   | 2      |
//   +-----------+------+-----------+--------+
//
//   length: L <= 127 as one byte L; L >= 128 as 0x80 | (L >> 7), L & 0x7F.
//           L is at most 16383.
//   CRC-16/SPI-FUJITSU over length, type and payload. When a two-byte length
//   field carries a length of 127 or less, the second length byte is left out
//   of the check, as the devices compute it.
//
// On the wire the content is stuffed by Consistent Overhead Byte Stuffing and
// followed by one 0x00:
//
//   code n (1..255), then n - 1 non-zero bytes; n < 0xFF stands for those
//   bytes and one 0x00, n = 0xFF for 254 bytes and no 0x00. The zero the
//   final block stands for is not part of the content.
//
//   "abc" as a control frame: 08 03 FF 61 62 63 C9 69 00

#include "vesk/zephon/Mcobs1Codec.h"

#include "vesk/zephon/Buffer.h"
#include "vesk/zephon/CodecSupport.h"
#include "vesk/zephon/Crc.h"
#include "vesk/zephon/FramePortal.h"
#include "vesk/zephon/Notifier.h"

namespace vesk::zephon {
namespace {

// Writes stuffed content straight into reserved output space.
class Stuffer {
public:
    explicit Stuffer(std::uint8_t* output) : output_(output) {}

    void put(std::uint8_t byte) {
        if (byte == 0) {
            closeBlock();
            return;
        }
        output_[position_++] = byte;
        if (++code_ == 0xFF) {
            closeBlock();
        }
    }

    void put(const std::uint8_t* bytes, std::uint32_t length) {
        for (std::uint32_t i = 0; i < length; ++i) {
            put(bytes[i]);
        }
    }

    // Closes the final block, appends the delimiter and returns the bytes written.
    std::uint32_t finish() {
        output_[codeIndex_] = code_;
        output_[position_++] = 0x00;
        return position_;
    }

private:
    void closeBlock() {
        output_[codeIndex_] = code_;
        codeIndex_ = position_++;
        code_ = 1;
    }

    std::uint8_t* output_;
    std::uint32_t codeIndex_ = 0;
    std::uint32_t position_ = 1;
    std::uint8_t code_ = 1;
};

}  // namespace

void Mcobs1Codec::decode(Notifier& notifier, Buffer& input, Buffer& scratch, FramePortal& portal) {
    const std::uint8_t* bytes = input.data();
    const std::uint32_t size = input.size();
    for (std::uint32_t i = 0; i < size; ++i) {
        decodeByte(notifier, bytes[i], scratch, portal);
    }
}

void Mcobs1Codec::decodeByte(Notifier& notifier, std::uint8_t byte, Buffer& scratch,
                             FramePortal& portal) {
    if (skipToDelimiter_) {
        if (byte == 0x00) {
            skipToDelimiter_ = false;
        }
        return;
    }

    if (blockRemaining_ == 0) {
        if (byte == 0x00) {
            if (state_ != IDLE) {
                finishFrame(notifier, scratch, portal);
            }
            return;
        }
        // a code byte opens the next block
        blockRemaining_ = static_cast<std::uint16_t>(byte - 1);
        blockFull_ = byte == 0xFF;
        if (state_ == IDLE) {
            scratch.clear();
            countCodecEvent(notifier, NotifyCount::FRAME_STARTED);
            state_ = FIRST_LENGTH;
        }
        if (blockRemaining_ == 0) {
            endBlock(notifier, scratch);
        }
        return;
    }

    if (byte == 0x00) {
        // a delimiter inside a block: the frame was cut short; the zero starts nothing
        countCodecEvent(notifier, NotifyCount::FRAME_DISCARDED);
        state_ = IDLE;
        blockRemaining_ = 0;
        return;
    }
    feed(notifier, byte, scratch);
    if (skipToDelimiter_) {
        return;
    }
    if (--blockRemaining_ == 0) {
        endBlock(notifier, scratch);
    }
}

void Mcobs1Codec::endBlock(Notifier& notifier, Buffer& scratch) {
    if (!blockFull_ && state_ != COMPLETE) {
        feed(notifier, 0x00, scratch);
    }
}

void Mcobs1Codec::feed(Notifier& notifier, std::uint8_t byte, Buffer& scratch) {
    switch (state_) {
    case IDLE:
        return;
    case FIRST_LENGTH:
        firstLengthByte_ = byte;
        if (byte >= 0x80) {
            state_ = SECOND_LENGTH;
            return;
        }
        payloadLength_ = byte;
        state_ = FRAME_TYPE;
        return;
    case SECOND_LENGTH:
        if (byte >= 0x80) {
            discard(notifier);
            return;
        }
        secondLengthByte_ = byte;
        payloadLength_ = static_cast<std::uint16_t>(((firstLengthByte_ << 7) | byte) & 0x3FFF);
        state_ = FRAME_TYPE;
        return;
    case FRAME_TYPE:
        frameType_ = byte;
        state_ = payloadLength_ == 0 ? CRC_HIGH : PAYLOAD;
        return;
    case PAYLOAD:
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
        state_ = COMPLETE;
        return;
    case COMPLETE:
    default:
        // content after the CRC
        discard(notifier);
        return;
    }
}

void Mcobs1Codec::discard(Notifier& notifier) {
    countCodecEvent(notifier, NotifyCount::FRAME_DISCARDED);
    state_ = IDLE;
    blockRemaining_ = 0;
    skipToDelimiter_ = true;
}

void Mcobs1Codec::finishFrame(Notifier& notifier, Buffer& scratch, FramePortal& portal) {
    if (state_ != COMPLETE) {
        countCodecEvent(notifier, NotifyCount::FRAME_DISCARDED);
        state_ = IDLE;
        return;
    }
    state_ = IDLE;
    std::uint16_t crc = crc16(&firstLengthByte_, 1);
    if (payloadLength_ > 127) {
        crc = crc16(&secondLengthByte_, 1, crc);
    }
    crc = crc16(&frameType_, 1, crc);
    crc = crc16(scratch.data(), scratch.size(), crc);
    if (crc != receivedCrc_) {
        countCodecEvent(notifier, NotifyCount::CRC_MISMATCH);
        return;
    }
    deliverFrame(notifier, portal, frameType_, scratch);
}

void Mcobs1Codec::encode(Notifier& notifier, std::uint8_t frameType, const Buffer& payload,
                         Buffer& output) {
    const std::uint32_t length = payload.size();
    if (length > MAXIMUM_PAYLOAD) {
        countCodecEvent(notifier, NotifyCount::NOT_ENCODABLE);
        return;
    }
    // enough for the longest length field and a code byte for every 254 bytes
    std::uint8_t* space = output.reserve(notifier, length + 7 + (length + 7) / 254);
    if (space == nullptr) {
        countCodecEvent(notifier, NotifyCount::NOT_ENCODABLE);
        return;
    }

    std::uint8_t header[3];
    std::uint32_t headerLength = 0;
    if (length <= 127) {
        header[headerLength++] = static_cast<std::uint8_t>(length);
    } else {
        header[headerLength++] = static_cast<std::uint8_t>(0x80 | (length >> 7));
        header[headerLength++] = static_cast<std::uint8_t>(length & 0x7F);
    }
    header[headerLength++] = frameType;

    std::uint16_t crc = crc16(header, headerLength);
    crc = crc16(payload.data(), length, crc);

    Stuffer stuffer(space);
    stuffer.put(header, headerLength);
    stuffer.put(payload.data(), length);
    stuffer.put(static_cast<std::uint8_t>(crc >> 8));
    stuffer.put(static_cast<std::uint8_t>(crc & 0xFF));
    output.commit(notifier, stuffer.finish());
}

}  // namespace vesk::zephon
