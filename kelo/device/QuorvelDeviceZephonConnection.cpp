#include "kelo/device/QuorvelDeviceZephonConnection.h"

#include <cstring>

#include "kelo/device/LiveSnapshot.h"
#include "vesk/zephon/FrameType.h"

namespace kelo {

std::shared_ptr<QuorvelDeviceZephonConnection> QuorvelDeviceZephonConnection::open(
    std::shared_ptr<ConnectionMechanism> mechanism) {
    auto connection = std::make_shared<QuorvelDeviceZephonConnection>(Key{}, std::move(mechanism));
    connection->mechanism_->connections.push_back(connection);
    return connection;
}

QuorvelDeviceZephonConnection::QuorvelDeviceZephonConnection(
    Key, std::shared_ptr<ConnectionMechanism> mechanism)
    : mechanism_(std::move(mechanism)) {}

void QuorvelDeviceZephonConnection::process() { process(nullptr); }

void QuorvelDeviceZephonConnection::process(FrameHandler* handler) {
    // A pump of this connection started from one of its own callbacks returns
    // at once; one of another connection to the same device runs in full.
    if (processing_) {
        return;
    }
    // A callback may drop the last reference to this connection.
    const std::shared_ptr<ZephonConnection> self = shared_from_this();
    const std::shared_ptr<ConnectionMechanism> mechanism = mechanism_;
    ReentryGuard guard(processing_);
    handler_ = handler;

    bool readIdle = false;
    bool writeIdle = false;
    for (int pass = 0; pass < MAXIMUM_PASSES && !(readIdle && writeIdle); ++pass) {
        mechanism->endpoint->read(*this, receive_);
        if (receive_.size() > 0) {
            decodeReceived();
        } else {
            readIdle = true;
        }
        handOutReceivedFrames();

        // Writes block in hidapi (see UsbHidEndpoint::write): a stalled
        // device stalls this pass, and with it the caller.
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

void QuorvelDeviceZephonConnection::decodeReceived() {
    // The codec only queues frames and calls nothing else, so it cannot be
    // re-entered from here; the guard keeps it that way. Were it ever busy,
    // the bytes would stay for the next pass rather than be lost.
    if (mechanism_->decoding) {
        return;
    }
    ReentryGuard guard(mechanism_->decoding);
    mechanism_->codec->decode(*this, receive_, mechanism_->scratch, *this);
    receive_.clear();
}

void QuorvelDeviceZephonConnection::handOutReceivedFrames() {
    const std::shared_ptr<ConnectionMechanism> mechanism = mechanism_;
    while (!mechanism->received.empty()) {
        // Taken off the queue before anything runs: a pump nested in one of
        // the callbacks goes on with the next frame.
        const std::pair<std::uint8_t, QByteArray> frame = std::move(mechanism->received.front());
        mechanism->received.pop_front();

        // callbacks may open or release connections to the device
        for (const auto& entry : liveSnapshot(mechanism->connections)) {
            if (const std::shared_ptr<QuorvelDeviceZephonConnection> connection = entry.lock()) {
                connection->takeFrame(frame.first, frame.second);
            }
        }
    }
}

void QuorvelDeviceZephonConnection::takeFrame(std::uint8_t frameType, const QByteArray& payload) {
    // Only control frames carry control messages; tunnel frames are for the
    // tunnels on top of this connection.
    if (frameType == static_cast<std::uint8_t>(vesk::zephon::FrameType::CONTROL)) {
        dispatchControlMessage(payload);
    }
    handFrameToListeners(frameType, payload);
    if (handler_ != nullptr) {
        handler_->handleFrame(frameType, payload);
    }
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
    mechanism_->received.emplace_back(
        frameType, QByteArray(reinterpret_cast<const char*>(payload), length));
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
