#pragma once

#include <cstdint>

namespace vesk::zephon {

class Buffer;
class FramePortal;
class Notifier;

// Turns the byte stream of a link into frames and back.
//
// decode() reads every byte held in the input buffer and consumes none (the
// caller clears the input afterwards). Partial frames are kept in the codec
// and in the scratch buffer until a later call completes them, so the result
// never depends on how the stream was divided between calls. Each good frame
// goes to the portal's frameReceived().
//
// encode() appends one complete frame to the output buffer through reserve
// and commit and leaves the payload buffer as it was. A frame that cannot be
// encoded is reported to the notifier and nothing is written.
class Codec {
public:
    virtual ~Codec() = default;

    virtual void decode(Notifier& notifier, Buffer& input, Buffer& scratch,
                        FramePortal& portal) = 0;
    virtual void encode(Notifier& notifier, std::uint8_t frameType, const Buffer& payload,
                        Buffer& output) = 0;
};

}  // namespace vesk::zephon
