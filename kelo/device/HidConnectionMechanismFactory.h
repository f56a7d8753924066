#pragma once

#include <map>
#include <memory>

#include <QString>

#include "kelo/device/CodecFactories.h"
#include "kelo/device/ConnectionMechanismFactory.h"
#include "vesk/zephon/UsbHidEndpoint.h"

namespace kelo {

// Serves HID locations of the maker's vendor id (any product id): an endpoint
// opened by the location's path and a fresh codec. All connections to one
// location share one mechanism while any of them holds it; the cache only
// remembers it. A cached mechanism whose device has failed and closed is not
// handed out again: the location is opened afresh.
class HidConnectionMechanismFactory : public ConnectionMechanismFactory {
public:
    // Reopen attempts of a lost device look for vendor 0 and product 0, which
    // match no device: a lost device stays lost, and its users build a new
    // connection.
    static constexpr std::uint32_t REOPEN_INTERVAL = 50;

    explicit HidConnectionMechanismFactory(CodecFactory codecFactory);

    std::shared_ptr<ConnectionMechanism> create(const QString& location) override;

private:
    struct CacheEntry {
        std::weak_ptr<ConnectionMechanism> mechanism;
        // valid while the mechanism is alive
        const vesk::zephon::DetectorHidEndpoint* endpoint = nullptr;
    };

    std::map<QString, CacheEntry> cache_;
    CodecFactory codecFactory_;
};

}  // namespace kelo
