/*
 * Turns a location string into a connection. A tunnel location is built on a parent connection
 * that is itself made from a location, so tunnels can nest. Any other location goes to the
 * registered factories. A tunnel gets its frames as a frame listener of its parent, which also
 * sends the channel setup frames. Control centres and frame listeners are held as weak references
 * and walked from snapshots, so callbacks may change either list during a walk.
 */
#include "kelo/device/ZephonConnection.h"

#include <algorithm>

#include "kelo/core/GlobalRegistry.h"
#include "kelo/device/ConnectionMechanismFactory.h"
#include "kelo/device/LiveSnapshot.h"
#include "kelo/device/QuorvelDeviceZephonConnection.h"
#include "kelo/device/TunnelDeviceZephonConnection.h"
#include "kelo/device/TunnelLocation.h"
#include "vesk/zephon/FrameType.h"

namespace kelo {

namespace {

// A port number as a tunnel channel: its low eight bits, at most 15.
std::uint8_t channelOf(quint16 port) {
    // Worked numbers: port 0x0103 masks to 3 and gives channel 3; port 300 masks to 44, which is
    // capped to 15.
    return static_cast<std::uint8_t>(std::min(port & 0xFF, 15));
}

}  // namespace

std::shared_ptr<ZephonConnection> ZephonConnection::create(const QString& location) {
    TunnelLocation tunnel;
    if (parseTunnelLocation(location, tunnel)) {
        // Recursion resolves a chain of tunnels down to one direct connection; if any parent
        // location fails, the whole chain yields empty.
        const std::shared_ptr<ZephonConnection> parent = create(tunnel.parentLocation);
        if (!parent) {
            return {};
        }
        const std::uint8_t channel = channelOf(tunnel.tunnelPort);
        auto connection =
            std::make_shared<TunnelDeviceZephonConnection>(tunnel.facet, channel, parent);
        // Registered before the setup frames are queued, so no frame the parent reads after setup
        // can bypass the tunnel.
        parent->addFrameListener(connection);
        // The device sets the channel up from these two frames, 'B' before
        // 'D'; they leave with the parent's next pumps, before any tunnel data.
        const auto setup = [](char letter, std::uint8_t first, std::uint8_t second) {
            QByteArray payload;
            payload.append(letter);
            payload.append(static_cast<char>(first));
            payload.append(static_cast<char>(second));
            return payload;
        };
        const auto type = static_cast<std::uint8_t>(vesk::zephon::FrameType::TUNNEL_SETUP);
        // The 'B' frame carries the channel and a fixed second byte; the 'D' frame carries the
        // channel and the forwarding port reduced the same way.
        parent->send(type, setup('B', channel, 0xA2));
        parent->send(type, setup('D', channel, channelOf(tunnel.forwardingPort)));
        return connection;
    }

    // a copy: a factory may not change the list under the walk
    const auto factories = GlobalRegistry<ConnectionMechanismFactory>::instance();
    for (const auto& factory : factories) {
        std::shared_ptr<ConnectionMechanism> mechanism = factory->create(location);
        if (mechanism) {
            // Only the first factory that returns a mechanism is used; the factories after it are
            // not asked.
            return QuorvelDeviceZephonConnection::open(std::move(mechanism));
        }
    }
    return {};
}

void ZephonConnection::addControlCentre(
    const std::weak_ptr<vesk::zephon::ControlCentre>& controlCentre) {
    controlCentres_.push_back(controlCentre);
}

void ZephonConnection::removeControlCentre(
    const std::shared_ptr<vesk::zephon::ControlCentre>& controlCentre) {
    const auto found = std::find_if(controlCentres_.begin(), controlCentres_.end(),
                                    [&](const std::weak_ptr<vesk::zephon::ControlCentre>& entry) {
                                        // An expired entry locks to null, so passing a null
                                        // control centre removes the first expired entry.
                                        return entry.lock() == controlCentre;
                                    });
    if (found != controlCentres_.end()) {
        controlCentres_.erase(found);
    }
}

void ZephonConnection::addFrameListener(const std::weak_ptr<FrameHandler>& listener) {
    frameListeners_.push_back(listener);
}

void ZephonConnection::handFrameToListeners(std::uint8_t frameType, const QByteArray& payload) {
    for (const auto& entry : liveSnapshot(frameListeners_)) {
        // held for the call: a listener may release itself
        if (const std::shared_ptr<FrameHandler> listener = entry.lock()) {
            listener->handleFrame(frameType, payload);
        }
    }
}

std::vector<std::weak_ptr<vesk::zephon::ControlCentre>> ZephonConnection::controlCentreSnapshot() {
    return liveSnapshot(controlCentres_);
}

bool ZephonConnection::isAttached(const vesk::zephon::ControlCentre* controlCentre) const {
    return std::any_of(controlCentres_.begin(), controlCentres_.end(),
                       [&](const std::weak_ptr<vesk::zephon::ControlCentre>& entry) {
                           // Expired entries lock to null and never match a live control centre.
                           return entry.lock().get() == controlCentre;
                       });
}

void ZephonConnection::dispatchControlMessage(const QByteArray& message) {
    for (const auto& entry : controlCentreSnapshot()) {
        // held for the call: a handler may release its own control centre
        const std::shared_ptr<vesk::zephon::ControlCentre> controlCentre = entry.lock();
        // The snapshot may still list a centre that an earlier handler in this walk detached; the
        // attachment check skips it.
        if (!controlCentre || !isAttached(controlCentre.get())) {
            continue;
        }
        controlCentre->dispatch(reinterpret_cast<const std::uint8_t*>(message.constData()),
                                static_cast<std::uint32_t>(message.size()));
    }
}

}  // namespace kelo
