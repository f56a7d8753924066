/*
 * Runs the shared product-type query of a relocation and ends the relocation through one exit. A
 * relocation is first accepted, which stores its callbacks; startQuery then opens the connection
 * and starts the getter with a new query number, and the owner repeatedly calls pumpQuery and then
 * finishEndedQuery. The getter's callbacks only record an outcome, and only when their number is
 * still current. finish copies the callbacks and results, tears everything down, and then calls
 * exactly one callback.
 */
#include "kelo/services/ComponentRelocatorBase.h"

#include <QDebug>

#include <stdexcept>

namespace kelo {

ComponentRelocatorBase::ComponentRelocatorBase(int queryAttempts, std::int64_t queryFirstTimeoutMs,
                                               std::int64_t queryResendTimeoutMs)
    : connection_(std::make_shared<vesk::zephon::ControlCentre>(), AttachedConnection::FailureLog::SILENT),
      productTypeGetter_(connection_.controlCentre(), queryAttempts, queryFirstTimeoutMs, queryResendTimeoutMs) {}

ComponentRelocatorBase::~ComponentRelocatorBase() = default;

// Goes straight to tearDown, skipping finish, so neither stored callback runs.
void ComponentRelocatorBase::cancel() { tearDown(); }

bool ComponentRelocatorBase::accept(bool busy, const FoundHandler& onFound, const std::function<void()>& onFailure) {
    // This check comes before the busy check, so even a busy call with an empty handler throws.
    if (!onFound || !onFailure) throw std::invalid_argument("Handler functor can not be null");
    if (busy) {
        qDebug("Attempt to Connect while busy connecting");
        // The refused caller's own failure handler runs here; the stored handlers of the running
        // relocation stay untouched.
        onFailure();
        return false;
    }
    onFound_ = onFound;
    onFailure_ = onFailure;
    return true;
}

bool ComponentRelocatorBase::startQuery(const QString& location) {
    // On failure nothing is stored or renumbered, and the caller decides how the relocation ends.
    if (!connection_.open(location)) return false;
    location_ = location;
    // Clears the outcome left by an earlier query, so finishEndedQuery cannot finish this one with
    // a stale result.
    queryOutcome_.reset();
    // Example: if query_ was 3, this query is 4, and a late report captured with 3 is dropped by
    // the number checks below.
    const std::uint32_t query = ++query_;
    productTypeGetter_.start(
        [this, query](const vesk::zephon::ProductTypeId& productType) { onProductType(query, productType); },
        [this, query] { onQueryFailure(query); });
    return true;
}

void ComponentRelocatorBase::pumpQuery() { connection_.process(); }

bool ComponentRelocatorBase::finishEndedQuery() {
    if (!queryOutcome_) return false;
    finish(*queryOutcome_);
    return true;
}

void ComponentRelocatorBase::onProductType(std::uint32_t query, vesk::zephon::ProductTypeId productType) {
    // A report from an aborted or superseded query does nothing.
    if (query != query_) return;
    productType_ = productType;
    queryOutcome_ = Outcome::FOUND;
}

void ComponentRelocatorBase::onQueryFailure(std::uint32_t query) {
    if (query == query_) queryOutcome_ = Outcome::FAILED;
}

void ComponentRelocatorBase::finish(Outcome outcome) {
    // Taken out first: the callback may start the next relocation, which
    // sets them anew.
    const FoundHandler onFound = onFound_;
    const std::function<void()> onFailure = onFailure_;
    const vesk::zephon::ProductTypeId productType = productType_;
    const QString location = location_;
    // tearDown clears the members copied above, so the callback is called with the local copies.
    tearDown();
    if (outcome == Outcome::FOUND) {
        onFound(productType, location);
        return;
    }
    onFailure();
}

void ComponentRelocatorBase::tearDown() {
    endQuery();
    onFound_ = nullptr;
    onFailure_ = nullptr;
    stop();
}

void ComponentRelocatorBase::endQuery() {
    // Bumping the number first means any report the getter still delivers for the aborted query no
    // longer matches and is ignored.
    ++query_;
    productTypeGetter_.abort();
    queryOutcome_.reset();
    connection_.release();
}

}  // namespace kelo
