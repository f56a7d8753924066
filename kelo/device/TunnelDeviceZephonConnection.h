#pragma once

// A connection to a component behind a device, through a tunnel channel of
// the device's own (parent) connection.
//
// TUNNEL_DATA payload (frame type 0xF4) on the parent connection:
//
//   +--------+------------+------------------+
//   | header | inner type | inner payload... |
//   +--------+------------+------------------+
//   header: bits 0-3 channel, bit 4 set when sent from the OUT facet,
//           bits 5-7 zero when sent and ignored when received
//
// Only frames for this channel that came from the other side (bit 4 clear)
// are taken; control messages (inner type 0xFF) go to the tunnel's control
// centres, and every inner frame to the tunnel's own frame listeners and,
// during process(handler), to that handler. The tunnel listens to its parent
// for its whole life, so it gets its frames whichever connection to the
// device read them.

#include <cstdint>
#include <memory>

#include "kelo/device/FrameHandler.h"
#include "kelo/device/ZephonConnection.h"
#include "vesk/zephon/Notifier.h"

namespace kelo {

class TunnelDeviceZephonConnection : public ZephonConnection,
                                     public FrameHandler,
                                     public vesk::zephon::Notifier {
public:
    static constexpr std::uint8_t FACET_IN = 0;
    static constexpr std::uint8_t FACET_OUT = 1;

    // channel 0 to 15
    TunnelDeviceZephonConnection(std::uint8_t facet, std::uint8_t channel,
                                 std::shared_ptr<ZephonConnection> parent);

    // Pumps the parent, then hands the control centres' queued messages to
    // the parent; they reach the device during the next process().
    void process() override;
    void process(FrameHandler* handler) override;
    void send(std::uint8_t frameType, const QByteArray& payload) override;

    void handleFrame(std::uint8_t frameType, const QByteArray& payload) override;
    void notifyError(std::uint8_t source, std::uint8_t code) override;
    void notifyCount(std::uint8_t source, std::uint8_t code, std::uint32_t increment) override;

    std::uint8_t channel() const { return channel_; }
    std::uint8_t facet() const { return facet_; }
    const std::shared_ptr<ZephonConnection>& parent() const { return parent_; }

private:
    void sendQueuedControlMessages();
    std::uint8_t header() const;

    std::uint8_t facet_;
    std::uint8_t channel_;
    std::shared_ptr<ZephonConnection> parent_;
    FrameHandler* handler_ = nullptr;
    bool processing_ = false;
};

}  // namespace kelo
