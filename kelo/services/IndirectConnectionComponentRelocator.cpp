#include "kelo/services/IndirectConnectionComponentRelocator.h"

#include <QDebug>

#include <stdexcept>

#include "kelo/core/TimeBase.h"
#include "kelo/device/ZephonConnection.h"

namespace kelo {

namespace {
// A component behind a tunnel takes a while to answer after its reset.
constexpr int PRODUCT_TYPE_ATTEMPTS = 30;
constexpr std::int64_t PRODUCT_TYPE_FIRST_TIMEOUT_MS = 2000;
constexpr std::int64_t PRODUCT_TYPE_RESEND_TIMEOUT_MS = 1000;
}  // namespace

IndirectConnectionComponentRelocator::IndirectConnectionComponentRelocator()
    : controlCentre_(std::make_shared<vesk::zephon::ControlCentre>()),
      productTypeGetter_(controlCentre_, PRODUCT_TYPE_ATTEMPTS, PRODUCT_TYPE_FIRST_TIMEOUT_MS,
                         PRODUCT_TYPE_RESEND_TIMEOUT_MS) {
    pollTimer_.setInterval(TimeBase::ms(POLL_MS));
}

IndirectConnectionComponentRelocator::~IndirectConnectionComponentRelocator() {
    if (connection_) connection_->removeControlCentre(controlCentre_);
}

void IndirectConnectionComponentRelocator::relocate(const QString& location, const QString&,
                                                    const FoundHandler& onFound,
                                                    const std::function<void()>& onFailure) {
    if (!onFound || !onFailure) throw std::invalid_argument("Handler functor can not be null");
    if (busy_) {
        qDebug("Attempt to Connect while busy connecting");
        onFailure();
        return;
    }
    events_.clear();
    connection_ = ZephonConnection::create(location);
    if (!connection_) {
        qDebug() << "Failed to establish a connection to" << location;
        onFailure();
        return;
    }
    ++relocation_;
    QObject::connect(&pollTimer_, &QTimer::timeout, &pollTimer_,
                     [this, location, onFound, onFailure] { processSteps(location, onFound, onFailure); });
    busy_ = true;
    connection_->addControlCentre(controlCentre_);
    pollTimer_.start();
    const std::uint32_t relocation = relocation_;
    productTypeGetter_.start(
        [this, relocation](const vesk::zephon::ProductTypeId& productType) {
            if (relocation != relocation_) return;
            productType_ = productType;
            events_.push_back(PRODUCT_TYPE_RECEIVED);
        },
        [this, relocation] {
            if (relocation == relocation_) events_.push_back(FAILED);
        });
}

void IndirectConnectionComponentRelocator::processSteps(const QString& location, const FoundHandler& onFound,
                                                        const std::function<void()>& onFailure) {
    if (connection_) connection_->process();
    if (events_.empty()) return;
    const Event event = events_.front();
    events_.pop_front();
    switch (event) {
    case PRODUCT_TYPE_RECEIVED: {
        const FoundHandler found = onFound;
        const QString where = location;
        const vesk::zephon::ProductTypeId productType = productType_;
        tearDown();
        found(productType, where);
        return;
    }
    case FAILED: {
        const std::function<void()> failed = onFailure;
        tearDown();
        failed();
        return;
    }
    }
}

void IndirectConnectionComponentRelocator::cancel() {
    productTypeGetter_.abort();
    tearDown();
    events_.clear();
}

void IndirectConnectionComponentRelocator::tearDown() {
    pollTimer_.stop();
    QObject::disconnect(&pollTimer_, &QTimer::timeout, nullptr, nullptr);
    if (connection_) connection_->removeControlCentre(controlCentre_);
    connection_.reset();
    busy_ = false;
    events_.clear();
}

}  // namespace kelo
