#include "kelo/install/DeviceStepQueue.h"

#include <QDebug>

#include "kelo/core/TimeBase.h"
#include "kelo/install/EventLoopWait.h"

namespace kelo {

DeviceStepFrame::DeviceStepFrame(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre,
                                 AttachedConnection::FailureLog failureLog, std::function<void()> runQueuedSteps,
                                 int stepIntervalMs)
    : connection_(std::move(controlCentre), failureLog),
      runQueuedSteps_(std::move(runQueuedSteps)),
      paced_(stepIntervalMs > TICK_MS) {
    timer_.setInterval(TimeBase::ms(TICK_MS));
    stepTimer_.setInterval(TimeBase::ms(stepIntervalMs));
}

DeviceStepFrame::~DeviceStepFrame() {
    *alive_ = false;
    end();
}

void DeviceStepFrame::begin() {
    end();
    ++run_;
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
    if (paced_) QObject::connect(&stepTimer_, &QTimer::timeout, &stepTimer_, [this] { runQueuedSteps_(); });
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
    QObject::disconnect(&timer_, &QTimer::timeout, nullptr, nullptr);
    QObject::disconnect(&stepTimer_, &QTimer::timeout, nullptr, nullptr);
    connection_.release();
    phase_ = StepPhase::IDLE;
    ++run_;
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
    return *alive && current(run);
}

void DeviceStepFrame::tick() {
    const std::shared_ptr<bool> alive = alive_;
    if (phase_ == StepPhase::RUNNING) {
        connection_.process();
        if (!*alive) return;
    }
    if (!paced_) runQueuedSteps_();
}

void logInvalidProductType(vesk::zephon::ProductTypeId productType) {
    qDebug().noquote() << "Invalid product type reported"
                       << QString::fromLatin1(vesk::zephon::productTypeName(productType));
}

}  // namespace kelo
