#pragma once

#include <cstdint>
#include <vector>

#include "fixtures/ControlCentrePeer.h"

namespace kelo::test {

// The whole messages the code sent to the peer, in order.
inline std::vector<std::vector<std::uint8_t>> sentMessages(const ControlCentrePeer& peer) {
    std::vector<std::vector<std::uint8_t>> messages;
    for (const auto& message : peer.received()) messages.push_back(message.bytes);
    return messages;
}

}  // namespace kelo::test
