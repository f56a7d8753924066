#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "kelo/services/IComponentRelocator.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

class ZephonConnection;

// The frame of the installation's small step machines (the putters, the
// settings storer): a queue of step codes that a repeating 10 ms timer
// drains on the caller's thread, the one connection the machine holds at a
// time with the owner's control centre attached, the relocator of the run,
// and what the machine is doing, which decides whether a tick pumps that
// connection first:
//
//   IDLE        no run
//   RUNNING     a step works over the connection: each tick pumps it
//   RELOCATING  a relocator looks for the device; no connection is held
//
// An asynchronous step only pushes the code of the next step from its
// callback; pushLater makes such callbacks, and they do nothing once their
// run has ended, so a late answer of an earlier run cannot steer the next.
class DeviceStepQueue {
public:
    enum Busy : int { IDLE = 0, RUNNING = 1, RELOCATING = 2 };

    static constexpr int TICK_MS = 10;

    // runStep runs one step code; it may end the run and call back, and
    // what it calls may start the next run or destroy the owner.
    DeviceStepQueue(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, std::function<void(int)> runStep);
    ~DeviceStepQueue();
    DeviceStepQueue(const DeviceStepQueue&) = delete;
    DeviceStepQueue& operator=(const DeviceStepQueue&) = delete;

    // Begins a run: callbacks of earlier runs go quiet and the timer is
    // connected, not yet started.
    void begin();
    // Starts the ticks of the run begun, RUNNING.
    void startTicks();
    // Ends the run: a relocation under way cancelled without calling back,
    // the relocator released, timer stopped and disconnected, connection
    // released, steps dropped, IDLE; the run's callbacks that are still to
    // come do nothing.
    void end();

    void push(int step) { steps_.push_back(step); }
    // A callback that pushes `step` while the run it was made in goes on.
    std::function<void()> pushLater(int step);
    // The same after the wait that follows a reset of the pod (it stays on
    // the bus for a moment, and looked for at once would be found in the
    // mode it was leaving); the events processed meanwhile may end the run
    // or destroy the owner, and then nothing is pushed.
    std::function<void()> pushAfterResetWait(int step);
    // A product-type callback that pushes the step for the type the device
    // reported: the bootloader's, the application's, or any other, which is
    // logged as "Invalid product type reported" with the type's name.
    std::function<void(const vesk::zephon::ProductTypeId&)> pushByProductType(std::uint16_t bootloaderType,
                                                                              int bootloaderStep,
                                                                              std::uint16_t applicationType,
                                                                              int applicationStep,
                                                                              int otherStep);
    // The run now, and whether a run is still the one going on.
    std::uint32_t run() const { return run_; }
    bool current(std::uint32_t run) const { return run == run_; }

    int busy() const { return busy_; }
    void setBusy(Busy busy) { busy_ = busy; }

    // Replaces the connection by a new one to `location` with the control
    // centre attached; false, after logging "Failed to establish connection
    // to" and the location, when none can be made.
    bool connect(const QString& location);
    void releaseConnection();

    // The relocator of the run begun; set after begin, which releases it.
    void setRelocator(std::shared_ptr<IComponentRelocator> relocator) { relocator_ = std::move(relocator); }
    // Releases the connection and, RELOCATING, has the run's relocator look
    // for the device: onFound is called only while the run goes on; a
    // failure, or a run without a relocator, pushes failureStep.
    void relocate(const QString& location, const QString& relocationKey,
                  const IComponentRelocator::FoundHandler& onFound, int failureStep);

private:
    void tick();

    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
    std::function<void(int)> runStep_;
    std::shared_ptr<ZephonConnection> connection_;
    std::shared_ptr<IComponentRelocator> relocator_;
    std::deque<int> steps_;
    QTimer timer_;
    int busy_ = IDLE;
    std::uint32_t run_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kelo
