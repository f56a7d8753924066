#pragma once

#include <cstdint>

namespace vesk::zephon {

class Buffer;
class Notifier;

// The connection side of a frame codec: where decoded frames go and where
// frames to send come from.
class FramePortal {
public:
    virtual ~FramePortal() = default;

    // One complete frame whose check matched. The payload lives in the
    // codec's scratch buffer and is valid only during the call.
    virtual void frameReceived(Notifier& notifier, std::uint8_t frameType,
                               const std::uint8_t* payload, std::int32_t length) = 0;

    // Stores the type and the payload buffer of the next frame to send and
    // returns true, or returns false when nothing is waiting. The connection's
    // pump calls it; codecs never do.
    virtual bool nextOutgoingFrame(Notifier& notifier, std::uint8_t* frameType,
                                   Buffer** payload) = 0;
};

}  // namespace vesk::zephon
