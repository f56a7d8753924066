#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>

#include "vesk/zephon/BasicStdVectorBuffer.h"
#include "vesk/zephon/Codec.h"
#include "vesk/zephon/Endpoint.h"

namespace kelo {

class QuorvelDeviceZephonConnection;

// The transport of one device location: its endpoint, its frame codec and the
// link state that belongs with them. Every connection to the location shares
// one mechanism, so everything that carries state across pumps lives here
// rather than in a connection: the codec's partial frame together with the
// scratch buffer it collects the payload in, the encoded bytes not yet
// written (so frames of two connections never interleave on the wire), and
// the frames decoded but not yet handed out.
//
// Like the operating system with an input report, the mechanism hands every
// decoded frame to every live connection to the location, whichever of them
// read it: an answer belongs to the exchange that waits for it, not to the
// connection that happened to pump. The codec only queues complete frames;
// they are handed out after it returns, so a pump started from inside a
// frame's callbacks (nested, on another connection) never re-enters the codec
// and goes on handing out from the front of the same queue.
//
// Members are destroyed in reverse order: the queue and buffers, then the
// codec, then the endpoint, which closes its device.
struct ConnectionMechanism {
    std::unique_ptr<vesk::zephon::Endpoint> endpoint;
    std::unique_ptr<vesk::zephon::Codec> codec;
    vesk::zephon::BasicStdVectorBuffer<> scratch;
    vesk::zephon::BasicStdVectorBuffer<> transmit;
    // The direct connections to the location in order of creation; weak, so
    // the mechanism keeps none alive.
    std::vector<std::weak_ptr<QuorvelDeviceZephonConnection>> connections;
    // Decoded frames (type, payload), oldest first.
    std::deque<std::pair<std::uint8_t, QByteArray>> received;
    // Set while the codec decodes: the codec and its scratch buffer are the
    // only part of the link that must not be re-entered.
    bool decoding = false;
};

}  // namespace kelo
