#include "kelo/services/DirectConnectionComponentRelocator.h"

#include <QDebug>
#include <QStringList>

#include "kelo/core/GlobalRegistry.h"
#include "kelo/core/TimeBase.h"
#include "kelo/device/DetectorLocator.h"
#include "kelo/device/ZephonConnection.h"
#include "kelo/services/DetectorIdentifier.h"

namespace kelo {

namespace {
void requireRelocationHandlers(const IComponentRelocator::FoundHandler& onFound, const std::function<void()>& onFailure) {
    if (!onFound || !onFailure) throw std::invalid_argument("Handler functor can not be null");
}
}  // namespace

DirectConnectionComponentRelocator::DirectConnectionComponentRelocator(int maxRetries, int retryIntervalMs, int unused)
    : controlCentre_(std::make_shared<vesk::zephon::ControlCentre>()),
      maxRetries_(maxRetries),
      retryIntervalMs_(retryIntervalMs),
      unused_(unused),
      productTypeGetter_(controlCentre_) {
    (void)unused_;
    pollTimer_.setInterval(TimeBase::ms(POLL_MS));
    retryTimer_.setSingleShot(true);
}

DirectConnectionComponentRelocator::~DirectConnectionComponentRelocator() {
    *alive_ = false;
    if (connection_) connection_->removeControlCentre(controlCentre_);
}

void DirectConnectionComponentRelocator::relocate(const QString&, const QString& serialNumber,
                                                  const FoundHandler& onFound,
                                                  const std::function<void()>& onFailure) {
    requireRelocationHandlers(onFound, onFailure);
    if (state_ != IDLE) {
        qDebug("Attempt to Connect while busy connecting");
        onFailure();
        return;
    }
    // Events left from an earlier, cancelled relocation belong to it alone.
    events_.clear();
    ++relocation_;
    QObject::connect(&retryTimer_, &QTimer::timeout, &retryTimer_, [this] { events_.push_back(SEARCH); });
    QObject::connect(&pollTimer_, &QTimer::timeout, &pollTimer_,
                     [this, serialNumber, onFound, onFailure] { processSteps(serialNumber, onFound, onFailure); });
    retryCount_ = 0;
    state_ = SEARCHING;
    retryTimer_.start(TimeBase::ms(retryIntervalMs_));
    pollTimer_.start();
}

void DirectConnectionComponentRelocator::processSteps(const QString& serialNumber, const FoundHandler& onFound,
                                                      const std::function<void()>& onFailure) {
    while (!events_.empty()) {
        // Off the queue before acting: a search runs the event loop, and a
        // tick from there must not see this event again.
        const Event event = events_.front();
        events_.pop_front();
        switch (event) {
        case SEARCH:
            if (!search(serialNumber)) return;
            break;
        case LOCATED:
            if (!connectAndQuery(onFailure)) return;
            break;
        case PRODUCT_TYPE_RECEIVED: {
            const FoundHandler found = onFound;
            const vesk::zephon::ProductTypeId productType = productType_;
            const QString location = location_;
            tearDown();
            found(productType, location);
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
    if (state_ == QUERYING && connection_) connection_->process();
}

bool DirectConnectionComponentRelocator::search(const QString& serialNumber) {
    const std::shared_ptr<bool> alive = alive_;
    const std::uint32_t relocation = relocation_;
    const auto stillRunning = [&] { return *alive && state_ == SEARCHING && relocation_ == relocation; };

    QStringList locations;
    for (const auto& locator : GlobalRegistry<DetectorLocator>::instance()) locations += locator->locate();
    const auto identifiers = GlobalRegistry<DetectorIdentifier>::instance();
    for (const QString& location : locations) {
        for (const auto& identifier : identifiers) {
            const std::unique_ptr<ISystemIdentity> identity = identifier->identify(location);
            if (!stillRunning()) return false;
            if (identity && identity->serialNumber() == serialNumber) {
                location_ = location;
                events_.push_back(LOCATED);
                return true;
            }
        }
    }

    qWarning("Can't locate the requested system");
    ++retryCount_;
    if (retryCount_ > maxRetries_) {
        qDebug("Exceeded retries");
        events_.push_back(FAILED);
        return true;
    }
    retryTimer_.start(TimeBase::ms(retryIntervalMs_));
    state_ = SEARCHING;
    return true;
}

bool DirectConnectionComponentRelocator::connectAndQuery(const std::function<void()>& onFailure) {
    connection_ = ZephonConnection::create(location_);
    if (!connection_) {
        qDebug() << "Failed to establish a connection at" << location_;
        const std::function<void()> failed = onFailure;
        tearDown();
        failed();
        return false;
    }
    connection_->addControlCentre(controlCentre_);
    state_ = QUERYING;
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
    return true;
}

void DirectConnectionComponentRelocator::cancel() {
    productTypeGetter_.abort();
    tearDown();
    // The aborted query has posted its failure; it must not end the next relocation.
    events_.clear();
}

void DirectConnectionComponentRelocator::tearDown() {
    pollTimer_.stop();
    retryTimer_.stop();
    QObject::disconnect(&pollTimer_, &QTimer::timeout, nullptr, nullptr);
    QObject::disconnect(&retryTimer_, &QTimer::timeout, nullptr, nullptr);
    if (connection_) connection_->removeControlCentre(controlCentre_);
    connection_.reset();
    state_ = IDLE;
}

}  // namespace kelo
