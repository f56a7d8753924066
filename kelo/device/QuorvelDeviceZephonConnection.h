#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

#include <QByteArray>

#include "kelo/device/ConnectionMechanism.h"
#include "kelo/device/ZephonConnection.h"
#include "vesk/zephon/BasicStdVectorBuffer.h"
#include "vesk/zephon/FramePortal.h"
#include "vesk/zephon/Notifier.h"

namespace kelo {

// A connection straight to a device over an endpoint and a frame codec (its
// connection mechanism, possibly shared with other connections to the same
// location).
//
// Each pass of the pump reads once, decodes what came into the mechanism's
// queue of frames and hands the queued frames out, then either writes
// pending encoded bytes or encodes one new frame. Control centres' messages
// go out before raw frames queued by send().
//
// Every frame decoded on the mechanism, by this connection's pump or another
// one's, reaches every live connection to the location in the order
// received: control frames go to the connection's control centres, every
// frame to the frame listeners (the tunnels on top of it) and, during
// process(handler), to that handler. Link problems are ignored: a silent or
// broken device shows up only as command time-outs.
class QuorvelDeviceZephonConnection : public ZephonConnection,
                                      public vesk::zephon::FramePortal,
                                      public vesk::zephon::Notifier {
    struct Key {
        explicit Key() = default;
    };

public:
    static constexpr int MAXIMUM_PASSES = 5;

    // A new connection over the mechanism, taking part in its frames from now on.
    static std::shared_ptr<QuorvelDeviceZephonConnection> open(
        std::shared_ptr<ConnectionMechanism> mechanism);
    QuorvelDeviceZephonConnection(Key, std::shared_ptr<ConnectionMechanism> mechanism);

    void process() override;
    void process(FrameHandler* handler) override;
    void send(std::uint8_t frameType, const QByteArray& payload) override;

    void notifyError(std::uint8_t source, std::uint8_t code) override;
    void notifyCount(std::uint8_t source, std::uint8_t code, std::uint32_t increment) override;
    // Called by the codec: queues the frame on the mechanism.
    void frameReceived(vesk::zephon::Notifier& notifier, std::uint8_t frameType,
                       const std::uint8_t* payload, std::int32_t length) override;
    bool nextOutgoingFrame(vesk::zephon::Notifier& notifier, std::uint8_t* frameType,
                           vesk::zephon::Buffer** payload) override;

    const std::shared_ptr<ConnectionMechanism>& mechanism() const { return mechanism_; }

private:
    void decodeReceived();
    // Hands the mechanism's queued frames, oldest first, to every live
    // connection to the location.
    void handOutReceivedFrames();
    void takeFrame(std::uint8_t frameType, const QByteArray& payload);

    vesk::zephon::BasicStdVectorBuffer<> receive_;
    std::shared_ptr<ConnectionMechanism> mechanism_;
    vesk::zephon::BasicStdVectorBuffer<> payload_;
    std::deque<std::pair<std::uint8_t, QByteArray>> sendQueue_;
    FrameHandler* handler_ = nullptr;
    bool processing_ = false;
};

}  // namespace kelo
