/*
 * Wraps each frame sent through the tunnel in a TUNNEL_DATA frame of the parent, prefixed with a
 * header byte and the inner type. handleFrame unwraps the parent's frames meant for this tunnel
 * and dispatches them. process() pumps the parent and then queues the control centres' messages on
 * it.
 */
#include "kelo/device/TunnelDeviceZephonConnection.h"

#include "vesk/zephon/BasicStdVectorBuffer.h"
#include "vesk/zephon/FrameType.h"

namespace kelo {

namespace {

constexpr std::uint8_t HEADER_CHANNEL_MASK = 0x0F;
constexpr std::uint8_t HEADER_FROM_OUT_FACET = 0x10;

constexpr auto TUNNEL_DATA = static_cast<std::uint8_t>(vesk::zephon::FrameType::TUNNEL_DATA);
constexpr auto CONTROL = static_cast<std::uint8_t>(vesk::zephon::FrameType::CONTROL);

}  // namespace

TunnelDeviceZephonConnection::TunnelDeviceZephonConnection(std::uint8_t facet,
                                                           std::uint8_t channel,
                                                           std::shared_ptr<ZephonConnection> parent)
    : facet_(facet), channel_(channel & HEADER_CHANNEL_MASK), parent_(std::move(parent)) {}

void TunnelDeviceZephonConnection::process() { process(nullptr); }

void TunnelDeviceZephonConnection::process(FrameHandler* handler) {
    if (processing_) {
        return;
    }
    // A callback may drop the last reference to this tunnel.
    const std::shared_ptr<ZephonConnection> self = shared_from_this();
    ReentryGuard guard(processing_);
    handler_ = handler;
    // The parent's pump may call handleFrame on this tunnel, so handler_ must be set before it and
    // cleared only after.
    parent_->process();
    sendQueuedControlMessages();
    handler_ = nullptr;
}

std::uint8_t TunnelDeviceZephonConnection::header() const {
    // Channel 3 gives 0x13 on the OUT facet and 0x03 on the IN facet.
    return static_cast<std::uint8_t>((channel_ & HEADER_CHANNEL_MASK) |
                                     (facet_ == FACET_OUT ? HEADER_FROM_OUT_FACET : 0));
}

void TunnelDeviceZephonConnection::send(std::uint8_t frameType, const QByteArray& payload) {
    QByteArray wrapped;
    wrapped.reserve(payload.size() + 2);
    wrapped.append(static_cast<char>(header()));
    wrapped.append(static_cast<char>(frameType));
    wrapped.append(payload);
    parent_->send(TUNNEL_DATA, wrapped);
}

void TunnelDeviceZephonConnection::sendQueuedControlMessages() {
    vesk::zephon::BasicStdVectorBuffer<> message;
    for (const auto& entry : controlCentreSnapshot()) {
        const std::shared_ptr<vesk::zephon::ControlCentre> controlCentre = entry.lock();
        if (!controlCentre) {
            continue;
        }
        // highest queue first, until all three are empty
        std::uint8_t frameType = 0;
        message.clear();
        // The buffer is cleared before every call so each control message goes out as a frame of
        // its own.
        while (controlCentre->nextOutgoingFrame(*this, &frameType, message)) {
            send(CONTROL, QByteArray(reinterpret_cast<const char*>(message.data()),
                                     static_cast<int>(message.size())));
            message.clear();
        }
    }
}

void TunnelDeviceZephonConnection::handleFrame(std::uint8_t frameType, const QByteArray& payload) {
    if (frameType != TUNNEL_DATA || payload.isEmpty()) {
        return;
    }
    const auto frameHeader = static_cast<std::uint8_t>(payload.at(0));
    // Frames sent from an OUT facet are dropped whatever this tunnel's own facet is, and so are
    // frames for other channels.
    if ((frameHeader & HEADER_FROM_OUT_FACET) != 0 ||
        (frameHeader & HEADER_CHANNEL_MASK) != channel_) {
        return;
    }
    // A payload holding only the header gives inner type 0, and mid(2) gives an empty inner
    // payload for one or two bytes.
    const std::uint8_t innerType = payload.size() > 1 ? static_cast<std::uint8_t>(payload.at(1)) : 0;
    const QByteArray inner = payload.mid(2);
    if (innerType == CONTROL) {
        dispatchControlMessage(inner);
    }
    handFrameToListeners(innerType, inner);
    if (handler_ != nullptr) {
        handler_->handleFrame(innerType, inner);
    }
}

// Link errors and counts are ignored.
void TunnelDeviceZephonConnection::notifyError(std::uint8_t, std::uint8_t) {}

void TunnelDeviceZephonConnection::notifyCount(std::uint8_t, std::uint8_t, std::uint32_t) {}

}  // namespace kelo
