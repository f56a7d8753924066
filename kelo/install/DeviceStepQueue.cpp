#include "kelo/install/DeviceStepQueue.h"

#include <QDebug>

#include "kelo/core/TimeBase.h"
#include "kelo/install/EventLoopWait.h"

namespace kelo {

DeviceStepFrame::DeviceStepFrame(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre,
                                 AttachedConnection::FailureLog failureLog, std::function<void(StepCode)> runStep,
                                 int stepIntervalMs)
    : connection_(std::move(controlCentre), failureLog),
      runStep_(std::move(runStep)),
      paced_(stepIntervalMs > TICK_MS) {
    timer_.setInterval(TimeBase::ms(TICK_MS));
    stepTimer_.setInterval(TimeBase::ms(stepIntervalMs));
    // Connected once: between runs the timers are stopped, and a tick of no
    // run has no connection to pump and no steps to run.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
    if (paced_) QObject::connect(&stepTimer_, &QTimer::timeout, &stepTimer_, [this] { runQueuedSteps(); });
}

DeviceStepFrame::~DeviceStepFrame() {
    *alive_ = false;
    end();
}

void DeviceStepFrame::begin() {
    end();
    ++run_;
}

void DeviceStepFrame::startTicks(StepPhase phase) {
    phase_ = phase;
    timer_.start();
    if (paced_) stepTimer_.start();
}

void DeviceStepFrame::end() {
    if (phase_ == StepPhase::RELOCATING && relocator_) relocator_->cancel();
    relocator_.reset();
    timer_.stop();
    stepTimer_.stop();
    connection_.release();
    steps_.clear();
    phase_ = StepPhase::IDLE;
    ++run_;
}

bool DeviceStepFrame::openConnection(const QString& location) {
    phase_ = StepPhase::RUNNING;
    return connection_.open(location);
}

bool DeviceStepFrame::relocate(const QString& location, const QString& relocationKey,
                               const IComponentRelocator::FoundHandler& onFound,
                               const std::function<void()>& onFailure) {
    connection_.release();
    phase_ = StepPhase::RELOCATING;
    if (!relocator_) return false;
    // held for the call: a relocator that answers at once may end the run
    const std::shared_ptr<IComponentRelocator> relocator = relocator_;
    relocator->relocate(location, relocationKey, onFound, onFailure);
    return true;
}

bool DeviceStepFrame::pause(int ms) {
    const std::shared_ptr<bool> alive = alive_;
    const std::uint32_t run = run_;
    waitProcessingEvents(ms);
    return *alive && run == run_;
}

void DeviceStepFrame::tick() {
    const std::shared_ptr<bool> alive = alive_;
    if (phase_ == StepPhase::RUNNING) {
        connection_.process();
        if (!*alive) return;
    }
    if (!paced_) runQueuedSteps();
}

void DeviceStepFrame::runQueuedSteps() {
    const std::shared_ptr<bool> alive = alive_;
    const std::uint32_t run = run_;
    while (!steps_.empty() && run == run_) {
        const StepCode step = steps_.front();
        steps_.pop_front();
        runStep_(step);
        // a finishing step has called back, and the caller may have
        // started the next run or destroyed the owner
        if (!*alive || paced_) return;
    }
}

void logInvalidProductType(vesk::zephon::ProductTypeId productType) {
    qDebug().noquote() << "Invalid product type reported"
                       << QString::fromLatin1(vesk::zephon::productTypeName(productType));
}

}  // namespace kelo
