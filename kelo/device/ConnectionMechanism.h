#pragma once

#include <memory>

#include "vesk/zephon/BasicStdVectorBuffer.h"
#include "vesk/zephon/Codec.h"
#include "vesk/zephon/Endpoint.h"

namespace kelo {

// The transport of one device location: its endpoint, its frame codec and the
// link state that belongs with them. Every connection to the location shares
// one mechanism, so everything that carries state across pumps lives here
// rather than in a connection: the codec's partial frame together with the
// scratch buffer it collects the payload in, and the encoded bytes not yet
// written (so frames of two connections never interleave on the wire).
//
// Members are destroyed in reverse order: buffers, then the codec, then the
// endpoint, which closes its device.
struct ConnectionMechanism {
    std::unique_ptr<vesk::zephon::Endpoint> endpoint;
    std::unique_ptr<vesk::zephon::Codec> codec;
    vesk::zephon::BasicStdVectorBuffer<> scratch;
    vesk::zephon::BasicStdVectorBuffer<> transmit;
    // Set while a connection pumps this mechanism; a pump started from inside
    // another (through a callback) returns at once instead of re-entering the
    // codec.
    bool pumping = false;
};

}  // namespace kelo
