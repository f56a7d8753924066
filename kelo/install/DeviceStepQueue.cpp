#include "kelo/install/DeviceStepQueue.h"

#include <QDebug>

#include "kelo/core/TimeBase.h"
#include "kelo/device/ZephonConnection.h"
#include "kelo/install/EventLoopWait.h"

namespace kelo {

DeviceStepQueue::DeviceStepQueue(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre,
                                 std::function<void(int)> runStep)
    : controlCentre_(std::move(controlCentre)), runStep_(std::move(runStep)) {
    timer_.setInterval(TimeBase::ms(TICK_MS));
}

DeviceStepQueue::~DeviceStepQueue() {
    *alive_ = false;
    end();
}

void DeviceStepQueue::begin() {
    end();
    ++run_;
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
}

void DeviceStepQueue::startTicks() {
    busy_ = RUNNING;
    timer_.start();
}

void DeviceStepQueue::end() {
    if (busy_ == RELOCATING && relocator_) relocator_->cancel();
    relocator_.reset();
    timer_.stop();
    QObject::disconnect(&timer_, &QTimer::timeout, nullptr, nullptr);
    releaseConnection();
    steps_.clear();
    busy_ = IDLE;
    ++run_;
}

std::function<void()> DeviceStepQueue::pushLater(int step) {
    return [this, step, run = run_] {
        if (run == run_) push(step);
    };
}

std::function<void()> DeviceStepQueue::pushAfterResetWait(int step) {
    return [this, step, run = run_, alive = alive_] {
        if (run != run_) return;
        waitProcessingEvents(POD_RESET_WAIT_MS);
        if (!*alive || run != run_) return;
        push(step);
    };
}

std::function<void(const vesk::zephon::ProductTypeId&)> DeviceStepQueue::pushByProductType(
    std::uint16_t bootloaderType, int bootloaderStep, std::uint16_t applicationType, int applicationStep,
    int otherStep) {
    return [=, run = run_](const vesk::zephon::ProductTypeId& productType) {
        if (run != run_) return;
        const auto type = static_cast<std::uint16_t>(productType);
        if (type == bootloaderType) {
            push(bootloaderStep);
            return;
        }
        if (type == applicationType) {
            push(applicationStep);
            return;
        }
        qDebug().noquote() << "Invalid product type reported"
                           << QString::fromLatin1(vesk::zephon::productTypeName(productType));
        push(otherStep);
    };
}

bool DeviceStepQueue::connect(const QString& location) {
    releaseConnection();
    connection_ = ZephonConnection::create(location);
    if (!connection_) {
        qDebug().noquote() << "Failed to establish connection to" << location;
        return false;
    }
    connection_->addControlCentre(controlCentre_);
    return true;
}

void DeviceStepQueue::releaseConnection() {
    if (connection_) connection_->removeControlCentre(controlCentre_);
    connection_.reset();
}

void DeviceStepQueue::relocate(const QString& location, const QString& relocationKey,
                               const IComponentRelocator::FoundHandler& onFound, int failureStep) {
    releaseConnection();
    busy_ = RELOCATING;
    if (!relocator_) {
        push(failureStep);
        return;
    }
    relocator_->relocate(
        location, relocationKey,
        [this, onFound, run = run_](vesk::zephon::ProductTypeId productType, const QString& found) {
            if (run == run_) onFound(productType, found);
        },
        pushLater(failureStep));
}

void DeviceStepQueue::tick() {
    const std::shared_ptr<bool> alive = alive_;
    if (busy_ == RUNNING && connection_) {
        // held for the pump: a callback may release the member
        const std::shared_ptr<ZephonConnection> connection = connection_;
        connection->process();
        if (!*alive) return;
    }
    const std::uint32_t run = run_;
    while (!steps_.empty() && run == run_) {
        const int step = steps_.front();
        steps_.pop_front();
        runStep_(step);
        // a finishing step has called back, and the caller may have started
        // the next run or destroyed the owner
        if (!*alive) return;
    }
}

}  // namespace kelo
