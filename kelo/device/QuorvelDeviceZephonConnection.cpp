#include "kelo/device/QuorvelDeviceZephonConnection.h"

#include <cstring>

#include "vesk/zephon/FrameType.h"

namespace kelo {

QuorvelDeviceZephonConnection::QuorvelDeviceZephonConnection(
    std::shared_ptr<ConnectionMechanism> mechanism)
    : mechanism_(std::move(mechanism)) {}

void QuorvelDeviceZephonConnection::process() { process(nullptr); }

void QuorvelDeviceZephonConnection::process(FrameHandler* handler) {
    // One pump per mechanism at a time: a pump started from a callback of
    // this one (on this connection or another on the same device) would
    // re-enter the codec while it is delivering a frame.
    if (mechanism_->pumping) {
        return;
    }
    // A callback may drop the last reference to this connection.
    const std::shared_ptr<ZephonConnection> self = shared_from_this();
    const std::shared_ptr<ConnectionMechanism> mechanism = mechanism_;
    ReentryGuard guard(mechanism->pumping);
    handler_ = handler;

    bool readIdle = false;
    bool writeIdle = false;
    for (int pass = 0; pass < MAXIMUM_PASSES && !(readIdle && writeIdle); ++pass) {
        mechanism->endpoint->read(*this, receive_);
        if (receive_.size() > 0) {
            mechanism->codec->decode(*this, receive_, mechanism->scratch, *this);
            receive_.clear();
        } else {
            readIdle = true;
        }

        if (mechanism->transmit.size() > 0) {
            mechanism->endpoint->write(*this, mechanism->transmit);
            continue;
        }
        std::uint8_t frameType = 0;
        vesk::zephon::Buffer* payload = nullptr;
        if (!nextOutgoingFrame(*this, &frameType, &payload)) {
            writeIdle = true;
            continue;
        }
        if (payload == nullptr) {
            notifyError(vesk::zephon::NotifySource::CONNECTION,
                        vesk::zephon::NotifyError::NO_PAYLOAD_BUFFER);
            continue;
        }
        mechanism->codec->encode(*this, frameType, *payload, mechanism->transmit);
        payload->clear();
    }
    handler_ = nullptr;
}

void QuorvelDeviceZephonConnection::send(std::uint8_t frameType, const QByteArray& payload) {
    sendQueue_.emplace_back(frameType, payload);
}

void QuorvelDeviceZephonConnection::notifyError(std::uint8_t, std::uint8_t) {}

void QuorvelDeviceZephonConnection::notifyCount(std::uint8_t, std::uint8_t, std::uint32_t) {}

void QuorvelDeviceZephonConnection::frameReceived(vesk::zephon::Notifier&, std::uint8_t frameType,
                                                  const std::uint8_t* payload,
                                                  std::int32_t length) {
    // A copy: the codec's scratch bytes must not be what the callbacks see.
    const QByteArray frame(reinterpret_cast<const char*>(payload), length);
    // Only control frames carry control messages; tunnel frames are for the
    // handler (the tunnel on top of this connection).
    if (frameType == static_cast<std::uint8_t>(vesk::zephon::FrameType::CONTROL)) {
        dispatchControlMessage(frame);
    }
    if (handler_ != nullptr) {
        handler_->handleFrame(frameType, frame);
    }
}

bool QuorvelDeviceZephonConnection::nextOutgoingFrame(vesk::zephon::Notifier& notifier,
                                                      std::uint8_t* frameType,
                                                      vesk::zephon::Buffer** payload) {
    for (const auto& entry : controlCentreSnapshot()) {
        const std::shared_ptr<vesk::zephon::ControlCentre> controlCentre = entry.lock();
        if (controlCentre && controlCentre->nextOutgoingFrame(notifier, frameType, payload_)) {
            *payload = &payload_;
            return true;
        }
    }
    if (sendQueue_.empty()) {
        return false;
    }
    const auto [type, bytes] = std::move(sendQueue_.front());
    sendQueue_.pop_front();
    payload_.clear();
    const auto size = static_cast<std::uint32_t>(bytes.size());
    std::uint8_t* space = payload_.reserve(notifier, size);
    if (space != nullptr && size > 0) {
        std::memcpy(space, bytes.constData(), size);
    }
    payload_.commit(notifier, space != nullptr ? size : 0);
    *frameType = type;
    *payload = &payload_;
    return true;
}

}  // namespace kelo
