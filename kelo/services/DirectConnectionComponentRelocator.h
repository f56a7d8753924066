#pragma once

#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <memory>

#include "kelo/services/ComponentRelocatorBase.h"

namespace kelo {

// Finds a detector again by its control pod's serial number: every retry
// interval it asks every registered detector locator for locations and every
// registered detector identifier to identify each, takes the first location
// whose system has the serial number, connects there and asks the product
// type. A search that finds nothing is repeated up to maxRetries times.
//
// A search identifies synchronously, so the Qt event loop runs inside it; a
// cancel() or a destruction of the relocator from there ends the search after
// the identification under way, without any callback.
class DirectConnectionComponentRelocator : public ComponentRelocatorBase {
public:
    // The third value is kept for callers that pass it and has no effect.
    DirectConnectionComponentRelocator(int maxRetries, int retryIntervalMs, int unused);
    ~DirectConnectionComponentRelocator() override;

    // Only serialNumber is used; the component may come back anywhere.
    void relocate(const QString& location, const QString& serialNumber, const FoundHandler& onFound,
                  const std::function<void()>& onFailure) override;

    static constexpr int POLL_MS = 10;

private:
    enum class State : std::uint8_t { IDLE, SEARCHING, QUERYING };
    enum class Event : std::uint8_t { SEARCH, LOCATED, NOT_FOUND };

    void processSteps();
    // false when the relocation ended or the relocator went away during the search
    bool search();
    // false when the relocation ended there (no connection)
    bool connectAndQuery();
    void stop() override;

    int maxRetries_;
    int retryIntervalMs_;
    int unused_;
    QString serialNumber_;
    QString foundLocation_;
    QTimer pollTimer_;
    QTimer retryTimer_;
    State state_ = State::IDLE;
    std::deque<Event> events_;
    int retryCount_ = 0;
    // Tells a search under way whether this relocation, and the relocator
    // itself, still exist after each identification.
    std::uint32_t relocation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kelo
