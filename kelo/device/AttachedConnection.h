#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "vesk/zephon/ControlCentre.h"

namespace kelo {

class ZephonConnection;

// The one connection an operation holds at a time, with the operation's
// control centre attached: open() replaces it by a connection to a new
// location, release() detaches the control centre and lets it go, and so
// does destruction.
//
// A location without a connection is logged as the holder names it, there
// being no spelling that most holders share: SILENT (a holder that says it in
// its own words, or looks through many locations), or "Failed to establish
// connection to" followed by the location, written PLAIN or, as the Talvik
// putter has always written it, QUOTED.
class AttachedConnection {
public:
    enum class FailureLog : std::uint8_t { SILENT, PLAIN, QUOTED };

    AttachedConnection(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, FailureLog failureLog);
    ~AttachedConnection();
    AttachedConnection(const AttachedConnection&) = delete;
    AttachedConnection& operator=(const AttachedConnection&) = delete;

    // Releases the connection held, then connects to `location` and attaches
    // the control centre; false when no connection can be made, and then
    // none is held.
    bool open(const QString& location);
    void release();
    bool isOpen() const { return connection_ != nullptr; }

    // One pump of the connection held; nothing while none is. The
    // connection lives until the pump returns even when a callback run by it
    // releases it or destroys this object, and nothing of this object is
    // touched after the pump.
    void process();

    const std::shared_ptr<vesk::zephon::ControlCentre>& controlCentre() const { return controlCentre_; }

private:
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
    FailureLog failureLog_;
    std::shared_ptr<ZephonConnection> connection_;
};

}  // namespace kelo
