/*
 * Drives a relocation from a poll timer. relocate() passes the base's start guards, opens the
 * product-type query at the given location and starts the timer; each tick pumps the query and
 * lets the base finish one that has ended. stop() halts the timer and returns the relocator to
 * IDLE.
 */
#include "kelo/services/IndirectConnectionComponentRelocator.h"

#include <QDebug>

#include "kelo/core/TimeBase.h"

namespace kelo {

namespace {
// A component behind a tunnel takes a while to answer after its reset.
constexpr int PRODUCT_TYPE_ATTEMPTS = 30;
constexpr std::int64_t PRODUCT_TYPE_FIRST_TIMEOUT_MS = 2000;
constexpr std::int64_t PRODUCT_TYPE_RESEND_TIMEOUT_MS = 1000;
}  // namespace

IndirectConnectionComponentRelocator::IndirectConnectionComponentRelocator()
    : ComponentRelocatorBase(PRODUCT_TYPE_ATTEMPTS, PRODUCT_TYPE_FIRST_TIMEOUT_MS, PRODUCT_TYPE_RESEND_TIMEOUT_MS) {
    pollTimer_.setInterval(TimeBase::ms(POLL_MS));
    // The timer runs only while a relocation does.
    QObject::connect(&pollTimer_, &QTimer::timeout, &pollTimer_, [this] { processSteps(); });
}

IndirectConnectionComponentRelocator::~IndirectConnectionComponentRelocator() = default;

void IndirectConnectionComponentRelocator::relocate(const QString& location, const QString&,
                                                    const FoundHandler& onFound,
                                                    const std::function<void()>& onFailure) {
    // The busy test handed to accept() is state_ != IDLE; when accept() refuses, nothing more is
    // done here.
    if (!accept(state_ != State::IDLE, onFound, onFailure)) return;
    // When no connection can be made, the failure is reported from inside relocate() and the timer
    // never starts.
    if (!startQuery(location)) {
        qDebug() << "Failed to establish a connection to" << location;
        finish(Outcome::FAILED);
        return;
    }
    // BUSY is set before the timer starts, so a second relocate() during this one is refused by
    // accept().
    state_ = State::BUSY;
    pollTimer_.start();
}

// Runs every POLL_MS (10 ms): the query is advanced once, then checked for an end.
void IndirectConnectionComponentRelocator::processSteps() {
    pumpQuery();
    finishEndedQuery();
}

void IndirectConnectionComponentRelocator::stop() {
    pollTimer_.stop();
    state_ = State::IDLE;
}

}  // namespace kelo
