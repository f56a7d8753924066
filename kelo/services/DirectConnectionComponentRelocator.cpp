/*
 * Relocates a component by repeated searches driven by two timers. relocate accepts the call,
 * numbers the relocation and starts both timers. Each retry timeout only queues a SEARCH event,
 * and every poll tick runs processSteps. processSteps drains the queue (a search, a
 * connect-and-query, or a failure) and then, while querying, either finishes an ended query or
 * pumps it. stop, reached through finish or cancel, halts both timers, clears the queue and
 * returns to IDLE.
 */
#include "kelo/services/DirectConnectionComponentRelocator.h"

#include <QDebug>
#include <QStringList>

#include "kelo/core/GlobalRegistry.h"
#include "kelo/core/TimeBase.h"
#include "kelo/device/DetectorLocator.h"
#include "kelo/services/DetectorIdentifier.h"

namespace kelo {

DirectConnectionComponentRelocator::DirectConnectionComponentRelocator(int maxRetries, int retryIntervalMs, int unused)
    : ComponentRelocatorBase(ProductTypeGetter::ATTEMPTS, ProductTypeGetter::FIRST_TIMEOUT_MS,
                             ProductTypeGetter::RESEND_TIMEOUT_MS),
      maxRetries_(maxRetries),
      retryIntervalMs_(retryIntervalMs),
      unused_(unused) {
    (void)unused_;
    pollTimer_.setInterval(TimeBase::ms(POLL_MS));
    retryTimer_.setSingleShot(true);
    // Both timers run only while a relocation does.
    QObject::connect(&retryTimer_, &QTimer::timeout, &retryTimer_, [this] { events_.push_back(Event::SEARCH); });
    QObject::connect(&pollTimer_, &QTimer::timeout, &pollTimer_, [this] { processSteps(); });
}

// A search still inside identify holds its own copy of this flag, so it sees the destruction and
// stops touching members.
DirectConnectionComponentRelocator::~DirectConnectionComponentRelocator() { *alive_ = false; }

void DirectConnectionComponentRelocator::relocate(const QString&, const QString& serialNumber,
                                                  const FoundHandler& onFound,
                                                  const std::function<void()>& onFailure) {
    if (!accept(state_ != State::IDLE, onFound, onFailure)) return;
    // A search left over from an earlier relocation, still inside identify, sees this number
    // change and gives up.
    ++relocation_;
    serialNumber_ = serialNumber;
    retryCount_ = 0;
    state_ = State::SEARCHING;
    // The first search runs only after one full retry interval.
    retryTimer_.start(TimeBase::ms(retryIntervalMs_));
    pollTimer_.start();
}

void DirectConnectionComponentRelocator::processSteps() {
    while (!events_.empty()) {
        // Off the queue before acting: a search runs the event loop, and a
        // tick from there must not see this event again.
        const Event event = events_.front();
        events_.pop_front();
        switch (event) {
        case Event::SEARCH:
            // A false result may mean the relocator no longer exists, so the loop returns without
            // touching any member.
            if (!search()) return;
            break;
        case Event::LOCATED:
            if (!connectAndQuery()) return;
            break;
        case Event::NOT_FOUND:
            // finish calls stop, which empties the queue, so the loop must not continue.
            finish(Outcome::FAILED);
            return;
        }
    }
    // If finishEndedQuery finished the relocation, the relocator is idle and must not be pumped.
    if (state_ != State::QUERYING || finishEndedQuery()) return;
    pumpQuery();
}

bool DirectConnectionComponentRelocator::search() {
    // Local copies, because the members may change or vanish while identify runs the event loop.
    const std::shared_ptr<bool> alive = alive_;
    const std::uint32_t relocation = relocation_;
    const auto stillRunning = [&] { return *alive && state_ == State::SEARCHING && relocation_ == relocation; };
    const QString serialNumber = serialNumber_;

    QStringList locations;
    // Locations from all locators are concatenated in registry order, and the first one whose
    // identity matches wins.
    for (const auto& locator : GlobalRegistry<DetectorLocator>::instance()) locations += locator->locate();
    const auto identifiers = GlobalRegistry<DetectorIdentifier>::instance();
    for (const QString& location : locations) {
        for (const auto& identifier : identifiers) {
            const std::unique_ptr<ISystemIdentity> identity = identifier->identify(location);
            // Checked after every identification, because cancel, a new relocation or a
            // destruction can happen inside it.
            if (!stillRunning()) return false;
            if (identity && identity->serialNumber() == serialNumber) {
                foundLocation_ = location;
                events_.push_back(Event::LOCATED);
                return true;
            }
        }
    }

    qWarning("Can't locate the requested system");
    ++retryCount_;
    // Example: with maxRetries 2, the third failed search makes retryCount_ 3, which exceeds 2, so
    // there are 1 + maxRetries searches in all.
    if (retryCount_ > maxRetries_) {
        qDebug("Exceeded retries");
        events_.push_back(Event::NOT_FOUND);
        return true;
    }
    retryTimer_.start(TimeBase::ms(retryIntervalMs_));
    return true;
}

bool DirectConnectionComponentRelocator::connectAndQuery() {
    if (!startQuery(foundLocation_)) {
        qDebug() << "Failed to establish a connection at" << foundLocation_;
        // finish has already stopped the relocator and cleared the queue; the false result tells
        // processSteps to return.
        finish(Outcome::FAILED);
        return false;
    }
    // Only from now on does processSteps pump the query.
    state_ = State::QUERYING;
    return true;
}

void DirectConnectionComponentRelocator::stop() {
    pollTimer_.stop();
    retryTimer_.stop();
    state_ = State::IDLE;
    // Steps of the ended relocation belong to it alone.
    events_.clear();
}

}  // namespace kelo
