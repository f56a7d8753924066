#pragma once

#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <memory>

#include "kelo/services/IComponentRelocator.h"
#include "kelo/services/ProductTypeGetter.h"
#include "vesk/zephon/ControlCentre.h"

namespace kelo {

class ZephonConnection;

// Finds a detector again by its control pod's serial number: every retry
// interval it asks every registered detector locator for locations and every
// registered detector identifier to identify each, takes the first location
// whose system has the serial number, connects there and asks the product
// type. A search that finds nothing is repeated up to maxRetries times.
//
// A search identifies synchronously, so the Qt event loop runs inside it; a
// cancel() or a destruction of the relocator from there ends the search after
// the identification under way, without any callback.
class DirectConnectionComponentRelocator : public IComponentRelocator {
public:
    // The third value is kept for callers that pass it and has no effect.
    DirectConnectionComponentRelocator(int maxRetries, int retryIntervalMs, int unused);
    ~DirectConnectionComponentRelocator() override;
    DirectConnectionComponentRelocator(const DirectConnectionComponentRelocator&) = delete;
    DirectConnectionComponentRelocator& operator=(const DirectConnectionComponentRelocator&) = delete;

    // Only serialNumber is used; the component may come back anywhere.
    void relocate(const QString& location, const QString& serialNumber, const FoundHandler& onFound,
                  const std::function<void()>& onFailure) override;
    void cancel() override;

    static constexpr int POLL_MS = 10;

private:
    enum State : int { IDLE = 0, SEARCHING = 1, QUERYING = 2 };
    enum Event : int { SEARCH = 0, LOCATED = 1, PRODUCT_TYPE_RECEIVED = 2, FAILED = 3 };

    void processSteps(const QString& serialNumber, const FoundHandler& onFound, const std::function<void()>& onFailure);
    // false when the relocation ended or the relocator went away during the search
    bool search(const QString& serialNumber);
    // false when the relocation ended there (no connection)
    bool connectAndQuery(const std::function<void()>& onFailure);
    void tearDown();

    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
    int maxRetries_;
    int retryIntervalMs_;
    int unused_;
    vesk::zephon::ProductTypeId productType_ = vesk::zephon::ProductTypeId{0};
    QString location_;
    std::shared_ptr<ZephonConnection> connection_;
    ProductTypeGetter productTypeGetter_;
    QTimer pollTimer_;
    QTimer retryTimer_;
    State state_ = IDLE;
    std::deque<Event> events_;
    int retryCount_ = 0;
    // Tells a search under way whether this relocation, and the relocator
    // itself, still exist after each identification.
    std::uint32_t relocation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kelo
