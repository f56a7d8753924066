#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "kelo/device/AttachedConnection.h"
#include "kelo/services/IComponentRelocator.h"
#include "kelo/services/ProductTypeGetter.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

// What both component relocators share: a control centre of their own, the
// product-type query with which every relocation ends (at the location where
// the component is expected; the connection is held only while the query
// runs), the callbacks of the running relocation, and its one exit, finish().
//
// A relocator drives the query from its own poll timer: it pumps the
// connection (pumpQuery) and, once the pump has returned, ends the relocation
// if the query has ended (finishEndedQuery), so that no callback of the
// caller runs from inside the pump.
class ComponentRelocatorBase : public IComponentRelocator {
public:
    ~ComponentRelocatorBase() override;
    ComponentRelocatorBase(const ComponentRelocatorBase&) = delete;
    ComponentRelocatorBase& operator=(const ComponentRelocatorBase&) = delete;

    // Ends a running relocation without calling either of its callbacks; the
    // relocator is idle afterwards.
    void cancel() override;

protected:
    enum class Outcome : std::uint8_t { FOUND, FAILED };

    ComponentRelocatorBase(int queryAttempts, std::int64_t queryFirstTimeoutMs, std::int64_t queryResendTimeoutMs);

    // The guards at the top of relocate(): empty callbacks throw
    // std::invalid_argument; while busy, the refused call fails at once and
    // the running relocation goes on. True when the relocation is accepted;
    // its callbacks are kept until finish().
    bool accept(bool busy, const FoundHandler& onFound, const std::function<void()>& onFailure);

    // Connects to location, attaches the control centre and starts asking the
    // product type there; false when no connection can be made.
    bool startQuery(const QString& location);
    // Pumps the query's connection once; nothing while no query runs.
    void pumpQuery();
    // Finishes the relocation with the query's outcome once the query has
    // ended; false while it runs (or none does).
    bool finishEndedQuery();

    // The one exit of a relocation: ends the query, stops the relocator
    // (stop()), then calls the relocation's callback for the outcome, once.
    // The relocator is idle before the callback runs, so the callback may
    // start the next relocation.
    void finish(Outcome outcome);

private:
    // Stops the relocator's timers, drops its queued steps and makes it idle.
    virtual void stop() = 0;

    void onProductType(std::uint32_t query, vesk::zephon::ProductTypeId productType);
    void onQueryFailure(std::uint32_t query);
    // Ends the query, forgets the callbacks and stops the relocator.
    void tearDown();
    // Aborts a running query (whose failure is then dropped), detaches the
    // control centre and drops the connection.
    void endQuery();

    AttachedConnection connection_;
    ProductTypeGetter productTypeGetter_;
    std::optional<Outcome> queryOutcome_;
    vesk::zephon::ProductTypeId productType_ = vesk::zephon::ProductTypeId{0};
    QString location_;
    FoundHandler onFound_;
    std::function<void()> onFailure_;
    // Numbers the queries; what an ended query still reports is dropped.
    std::uint32_t query_ = 0;
};

}  // namespace kelo
