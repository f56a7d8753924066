#pragma once

#include <cstdint>

#include <QByteArray>

namespace kelo {

// Receives every frame a connection decodes during one process() call.
class FrameHandler {
public:
    virtual ~FrameHandler() = default;

    virtual void handleFrame(std::uint8_t frameType, const QByteArray& payload) = 0;
};

}  // namespace kelo
