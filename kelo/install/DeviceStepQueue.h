#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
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

// The frame of the installation's step machines: a queue of step codes that
// a repeating 10 ms timer drains on the caller's thread, the numbered runs,
// the one connection the machine holds at a time with the owner's control
// centre attached, the relocator of the run, and the phase.
// DeviceStepQueue below gives the codes the machine's own step type.
//
// The callbacks made here (forThisRun and what is built on it) do nothing
// once their run has ended, so a late answer of an earlier run cannot steer
// the next one.
class DeviceStepFrame {
public:
    using StepCode = std::uint8_t;

    static constexpr int TICK_MS = 10;

    // runStep runs one step code; it may end the run and call back, and
    // what it calls may start the next run or destroy the owner. A location
    // without a connection is logged as failureLog says. A stepIntervalMs
    // longer than the tick runs one step every that many milliseconds,
    // which keeps a slow machine at a steady pace; the ticks still pump.
    DeviceStepFrame(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre,
                    AttachedConnection::FailureLog failureLog, std::function<void(StepCode)> runStep,
                    int stepIntervalMs);
    // Ends the run as end() does; nothing is called back.
    ~DeviceStepFrame();
    DeviceStepFrame(const DeviceStepFrame&) = delete;
    DeviceStepFrame& operator=(const DeviceStepFrame&) = delete;

    // Begins a run: the run before it ends (see end) and its callbacks go
    // quiet; the ticks do not start yet.
    void begin();
    // Starts the ticks of the run begun, RUNNING unless told otherwise.
    void startTicks(StepPhase phase = StepPhase::RUNNING);
    // Ends the run: a relocation under way cancelled without calling back,
    // the relocator released, the timers stopped, the connection released,
    // the steps dropped, IDLE; the run's callbacks still to come do nothing.
    void end();

    // A callback that calls `callback` with whatever it is given while the
    // run it was made in goes on, and does nothing after.
    template <typename Callback>
    auto forThisRun(Callback callback) {
        return [this, callback = std::move(callback), run = run_](auto&&... arguments) {
            if (run == run_) callback(std::forward<decltype(arguments)>(arguments)...);
        };
    }

    StepPhase phase() const { return phase_; }
    bool isBusy() const { return phase_ != StepPhase::IDLE; }

    // Replaces the connection by a new one to `location` with the control
    // centre attached, and the phase is RUNNING: the ticks pump it. False
    // when none can be made, and then none is held.
    bool openConnection(const QString& location);
    void releaseConnection() { connection_.release(); }

    // The relocator of the run begun; set after begin, which releases it.
    void setRelocator(std::shared_ptr<IComponentRelocator> relocator) { relocator_ = std::move(relocator); }

    // Waits `ms` through waitProcessingEvents, keeping the event loop
    // running; true when the owner still lives and the run it was called in
    // still goes on, false when the step must return at once.
    bool pause(int ms);

protected:
    void pushCode(StepCode code) { steps_.push_back(code); }
    // Releases the connection and, RELOCATING, has the run's relocator look
    // for the device; false, without asking anything, when the run has no
    // relocator.
    bool relocate(const QString& location, const QString& relocationKey,
                  const IComponentRelocator::FoundHandler& onFound, const std::function<void()>& onFailure);

private:
    void tick();
    void runQueuedSteps();

    AttachedConnection connection_;
    std::function<void(StepCode)> runStep_;
    std::deque<StepCode> steps_;
    std::shared_ptr<IComponentRelocator> relocator_;
    QTimer timer_;
    // Whether steps run on ticks of their own, one step a tick.
    const bool paced_;
    QTimer stepTimer_;
    StepPhase phase_ = StepPhase::IDLE;
    std::uint32_t run_ = 0;
    // Shared with what must know after a nested event loop or a step
    // whether the owner still lives.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Logs "Invalid product type reported" with the type's name.
void logInvalidProductType(vesk::zephon::ProductTypeId productType);

// The step frame typed with a machine's own steps. A machine is written in
// three parts: an `enum class Step`, a `runStep(Step)` whose switch has one
// call per step and no default, and callbacks that only push the next step.
template <typename Step>
class DeviceStepQueue : private DeviceStepFrame {
    static_assert(std::is_same_v<std::underlying_type_t<Step>, StepCode>, "steps are one byte");

public:
    DeviceStepQueue(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, std::function<void(Step)> runStep,
                    AttachedConnection::FailureLog failureLog, int stepIntervalMs = DeviceStepFrame::TICK_MS)
        : DeviceStepFrame(
              std::move(controlCentre), failureLog,
              [runStep = std::move(runStep)](StepCode code) { runStep(static_cast<Step>(code)); }, stepIntervalMs) {}

    using DeviceStepFrame::begin;
    using DeviceStepFrame::end;
    using DeviceStepFrame::forThisRun;
    using DeviceStepFrame::isBusy;
    using DeviceStepFrame::openConnection;
    using DeviceStepFrame::pause;
    using DeviceStepFrame::phase;
    using DeviceStepFrame::releaseConnection;
    using DeviceStepFrame::setRelocator;
    using DeviceStepFrame::startTicks;
    using DeviceStepFrame::TICK_MS;

    void push(Step step) { pushCode(static_cast<StepCode>(step)); }

    // A callback that pushes `step` while the run it was made in goes on.
    std::function<void()> pushLater(Step step) {
        return forThisRun([this, step] { push(step); });
    }
    // The same after the wait that follows a reset of the pod (it stays on
    // the bus for a moment, and looked for at once would be found in the
    // mode it was leaving); the events processed meanwhile may end the run
    // or destroy the owner, and then nothing is pushed.
    std::function<void()> pushAfterResetWait(Step step) {
        return forThisRun([this, step] {
            if (pause(POD_RESET_WAIT_MS)) push(step);
        });
    }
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

    // Releases the connection and, RELOCATING, has the run's relocator look
    // for the device: onFound is called only while the run goes on; a
    // failure, or a run without a relocator, pushes failureStep.
    void relocate(const QString& location, const QString& relocationKey,
                  const IComponentRelocator::FoundHandler& onFound, Step failureStep) {
        if (!DeviceStepFrame::relocate(location, relocationKey, forThisRun(onFound), pushLater(failureStep))) {
            push(failureStep);
        }
    }
};

}  // namespace kelo
