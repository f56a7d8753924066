#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "kelo/device/AttachedConnection.h"
#include "kelo/install/EventLoopWait.h"
#include "kelo/services/IComponentRelocator.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

// What a step machine is doing; it decides whether a tick pumps the
// machine's connection before it runs the queued steps.
enum class StepPhase : std::uint8_t {
    IDLE,        // no run
    RUNNING,     // a step works over the connection: each tick pumps it
    WAITING,     // another object's operation drives a connection of its own
    RELOCATING,  // a relocator looks for the device; no connection is held
};

// The part of the step frame that does not depend on the machine's steps:
// the repeating 10 ms timer, the numbered runs, the one connection the
// machine holds at a time with its control centre attached, the relocator
// of the run and the phase. DeviceStepQueue below puts the typed queue on top.
class DeviceStepFrame {
public:
    static constexpr int TICK_MS = 10;

    // runQueuedSteps is called on every tick, after the pump; with a longer
    // stepIntervalMs it is called on the ticks of a timer of that interval
    // instead, while the 10 ms ticks only pump.
    DeviceStepFrame(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre,
                    AttachedConnection::FailureLog failureLog, std::function<void()> runQueuedSteps,
                    int stepIntervalMs = TICK_MS);
    ~DeviceStepFrame();
    DeviceStepFrame(const DeviceStepFrame&) = delete;
    DeviceStepFrame& operator=(const DeviceStepFrame&) = delete;

    void begin();
    void startTicks(StepPhase phase = StepPhase::RUNNING);
    void end();
    // Whether steps run on ticks of their own, one step a tick.
    bool paced() const { return paced_; }

    std::uint32_t run() const { return run_; }
    bool current(std::uint32_t run) const { return run == run_; }
    // Shared with what must know after a nested event loop whether the
    // owner still lives.
    const std::shared_ptr<bool>& alive() const { return alive_; }

    StepPhase phase() const { return phase_; }
    void setPhase(StepPhase phase) { phase_ = phase; }

    bool openConnection(const QString& location) { return connection_.open(location); }
    void releaseConnection() { connection_.release(); }

    void setRelocator(std::shared_ptr<IComponentRelocator> relocator) { relocator_ = std::move(relocator); }
    // False, without asking anything, when the run has no relocator.
    bool relocate(const QString& location, const QString& relocationKey,
                  const IComponentRelocator::FoundHandler& onFound, const std::function<void()>& onFailure);

    // Waits `ms` through waitProcessingEvents; true when the owner still
    // lives and the run it was called in still goes on.
    bool pause(int ms);

private:
    void tick();

    AttachedConnection connection_;
    std::function<void()> runQueuedSteps_;
    std::shared_ptr<IComponentRelocator> relocator_;
    QTimer timer_;
    const bool paced_;
    QTimer stepTimer_;
    StepPhase phase_ = StepPhase::IDLE;
    std::uint32_t run_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Logs "Invalid product type reported" with the type's name.
void logInvalidProductType(vesk::zephon::ProductTypeId productType);

// The frame of the installation's step machines: a queue of the machine's
// own step codes that a repeating 10 ms timer drains on the caller's thread,
// the one connection the machine holds at a time with the owner's control
// centre attached, the relocator of the run, and the phase.
//
// A machine is written in three parts: an `enum class Step`, a
// `runStep(Step)` whose switch has one call per step and no default, and
// callbacks that only push the next step. The callbacks made here
// (pushLater, forThisRun and the rest) do nothing once their run has ended,
// so a late answer of an earlier run cannot steer the next one.
template <typename Step>
class DeviceStepQueue {
public:
    static constexpr int TICK_MS = DeviceStepFrame::TICK_MS;

    // runStep runs one step code; it may end the run and call back, and
    // what it calls may start the next run or destroy the owner. A location
    // without a connection is logged as failureLog says. A stepIntervalMs
    // longer than the tick runs one step every that many milliseconds,
    // which keeps a slow machine at a steady pace; the ticks still pump.
    DeviceStepQueue(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, std::function<void(Step)> runStep,
                    AttachedConnection::FailureLog failureLog = AttachedConnection::FailureLog::PLAIN,
                    int stepIntervalMs = TICK_MS)
        : runStep_(std::move(runStep)),
          frame_(std::move(controlCentre), failureLog, [this] { runQueuedSteps(); }, stepIntervalMs) {}

    // Begins a run: callbacks of earlier runs go quiet and the timer is
    // connected, not yet started.
    void begin() {
        frame_.begin();
        steps_.clear();
    }
    // Starts the ticks of the run begun, RUNNING unless told otherwise.
    void startTicks(StepPhase phase = StepPhase::RUNNING) { frame_.startTicks(phase); }
    // Ends the run: a relocation under way cancelled without calling back,
    // the relocator released, timer stopped and disconnected, connection
    // released, steps dropped, IDLE; the run's callbacks still to come do
    // nothing.
    void end() {
        frame_.end();
        steps_.clear();
    }

    void push(Step step) { steps_.push_back(step); }

    // A callback that calls `callback` with whatever it is given while the
    // run it was made in goes on, and does nothing after.
    template <typename Callback>
    auto forThisRun(Callback callback) {
        return [this, callback = std::move(callback), run = frame_.run()](auto&&... arguments) {
            if (frame_.current(run)) callback(std::forward<decltype(arguments)>(arguments)...);
        };
    }
    // A callback that pushes `step` while the run it was made in goes on.
    std::function<void()> pushLater(Step step) {
        return forThisRun([this, step] { push(step); });
    }
    // The same after the wait that follows a reset of the pod (it stays on
    // the bus for a moment, and looked for at once would be found in the
    // mode it was leaving); the events processed meanwhile may end the run
    // or destroy the owner, and then nothing is pushed.
    std::function<void()> pushAfterResetWait(Step step);
    // A product-type callback that pushes the step for the type the device
    // reported: the bootloader's, the application's, or any other, which is
    // logged as "Invalid product type reported" with the type's name.
    std::function<void(const vesk::zephon::ProductTypeId&)> pushByProductType(std::uint16_t bootloaderType,
                                                                              Step bootloaderStep,
                                                                              std::uint16_t applicationType,
                                                                              Step applicationStep, Step otherStep) {
        return forThisRun([=](const vesk::zephon::ProductTypeId& productType) {
            const auto type = static_cast<std::uint16_t>(productType);
            if (type == bootloaderType) {
                push(bootloaderStep);
                return;
            }
            if (type == applicationType) {
                push(applicationStep);
                return;
            }
            logInvalidProductType(productType);
            push(otherStep);
        });
    }

    StepPhase phase() const { return frame_.phase(); }
    void setPhase(StepPhase phase) { frame_.setPhase(phase); }
    bool isBusy() const { return frame_.phase() != StepPhase::IDLE; }

    // Replaces the connection by a new one to `location` with the control
    // centre attached; false when none can be made.
    bool openConnection(const QString& location) { return frame_.openConnection(location); }
    void releaseConnection() { frame_.releaseConnection(); }

    // The relocator of the run begun; set after begin, which releases it.
    void setRelocator(std::shared_ptr<IComponentRelocator> relocator) { frame_.setRelocator(std::move(relocator)); }
    // Releases the connection and, RELOCATING, has the run's relocator look
    // for the device: onFound is called only while the run goes on; a
    // failure, or a run without a relocator, pushes failureStep.
    void relocate(const QString& location, const QString& relocationKey,
                  const IComponentRelocator::FoundHandler& onFound, Step failureStep) {
        if (!frame_.relocate(location, relocationKey, forThisRun(onFound), pushLater(failureStep))) {
            push(failureStep);
        }
    }

    // Waits `ms` keeping the event loop running; true when the owner still
    // lives and the run goes on, false when the step must return at once.
    bool pause(int ms) { return frame_.pause(ms); }

private:
    void runQueuedSteps() {
        const std::shared_ptr<bool> alive = frame_.alive();
        const std::uint32_t run = frame_.run();
        while (!steps_.empty() && frame_.current(run)) {
            const Step step = steps_.front();
            steps_.pop_front();
            runStep_(step);
            // a finishing step has called back, and the caller may have
            // started the next run or destroyed the owner
            if (!*alive || frame_.paced()) return;
        }
    }

    std::function<void(Step)> runStep_;
    std::deque<Step> steps_;
    // Last, so that it is destroyed first: its end cancels a relocation
    // before the steps and the handler go.
    DeviceStepFrame frame_;
};

template <typename Step>
std::function<void()> DeviceStepQueue<Step>::pushAfterResetWait(Step step) {
    return forThisRun([this, step] {
        if (pause(POD_RESET_WAIT_MS)) push(step);
    });
}

}  // namespace kelo
