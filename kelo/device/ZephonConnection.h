#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "kelo/device/FrameHandler.h"
#include "vesk/zephon/ControlCentre.h"

namespace kelo {

// A connection to a device, or to a component behind a device, named by a
// location string. Users attach control centres (the connection keeps only
// weak references) and call process() from a timer or a polling loop; bytes
// move only during process() of some connection to the device. Reads never
// wait, but writes go through hid_write, which blocks until the report has
// been handed over: a device that stops taking reports stalls the process()
// that writes to it, and with it the caller.
//
// Several connections to one device (direct ones, and tunnels through them)
// see the same frames: whichever connection's pump reads a frame, every live
// connection to the device gets it, in the order received, as every open
// handle gets an input report from the operating system.
//
// process() is safe against what the callbacks it runs do: the connection
// stays alive until process() returns even if a callback drops the last
// reference, control centres attached or detached by a callback do not
// disturb the walk in progress, and a process() of the same connection
// started from inside one returns at once. A process() of another connection
// to the same device started from inside one runs in full, so a wait nested
// in a callback makes progress.
class ZephonConnection : public std::enable_shared_from_this<ZephonConnection> {
public:
    // The connection for a location: a tunnel through a parent connection for
    // a TNLV3 location, else a direct connection over the mechanism of the
    // first registered factory that serves the location. Empty when nothing
    // fits; logs nothing of its own.
    static std::shared_ptr<ZephonConnection> create(const QString& location);

    virtual ~ZephonConnection() = default;
    ZephonConnection(const ZephonConnection&) = delete;
    ZephonConnection& operator=(const ZephonConnection&) = delete;

    // One bounded pump.
    virtual void process() = 0;
    // The same pump; every frame received during it also goes to handler.
    virtual void process(FrameHandler* handler) = 0;
    // Queues one raw frame.
    virtual void send(std::uint8_t frameType, const QByteArray& payload) = 0;

    // A second attachment of the same control centre adds a second entry.
    void addControlCentre(const std::weak_ptr<vesk::zephon::ControlCentre>& controlCentre);
    // Removes the first entry of this control centre, if any.
    void removeControlCentre(const std::shared_ptr<vesk::zephon::ControlCentre>& controlCentre);
    // Hands every frame this connection receives from now on to the listener
    // too, while it lives: this is how a tunnel on top of this connection gets
    // its frames, whichever connection to the device read them.
    void addFrameListener(const std::weak_ptr<FrameHandler>& listener);

protected:
    ZephonConnection() = default;

    // Drops expired entries and returns the live control centres in order of
    // attachment: a snapshot the caller may walk while callbacks change the list.
    std::vector<std::weak_ptr<vesk::zephon::ControlCentre>> controlCentreSnapshot();
    // Hands one control message to every control centre of the snapshot that
    // is still alive and still attached when its turn comes.
    void dispatchControlMessage(const QByteArray& message);
    // Hands one frame to every frame listener that is still alive when its
    // turn comes, in order of attachment.
    void handFrameToListeners(std::uint8_t frameType, const QByteArray& payload);

    std::vector<std::weak_ptr<vesk::zephon::ControlCentre>> controlCentres_;

private:
    std::vector<std::weak_ptr<FrameHandler>> frameListeners_;

    bool isAttached(const vesk::zephon::ControlCentre* controlCentre) const;
};

// Sets a flag for the life of the object.
class ReentryGuard {
public:
    explicit ReentryGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~ReentryGuard() { flag_ = false; }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;

private:
    bool& flag_;
};

}  // namespace kelo
