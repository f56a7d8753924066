#pragma once

#include <cstdint>

#include "vesk/zephon/Buffer.h"
#include "vesk/zephon/FramePortal.h"
#include "vesk/zephon/Notifier.h"

namespace vesk::zephon {

// Helpers the frame codecs share.

inline void countCodecEvent(Notifier& notifier, std::uint8_t code) {
    notifier.notifyCount(NotifySource::CODEC, code, 1);
}

// Appends one payload byte to the scratch buffer; false when it refuses space.
inline bool appendPayloadByte(Notifier& notifier, Buffer& scratch, std::uint8_t byte) {
    std::uint8_t* space = scratch.reserve(notifier, 1);
    if (space == nullptr) {
        return false;
    }
    *space = byte;
    scratch.commit(notifier, 1);
    return true;
}

// Hands the collected frame to the portal.
inline void deliverFrame(Notifier& notifier, FramePortal& portal, std::uint8_t frameType,
                         Buffer& scratch) {
    portal.frameReceived(notifier, frameType, scratch.data(),
                         static_cast<std::int32_t>(scratch.size()));
}

}  // namespace vesk::zephon
