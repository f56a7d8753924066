#pragma once

#include <QString>
#include <QTimer>

#include <cstdint>

#include "kelo/services/ComponentRelocatorBase.h"

namespace kelo {

// Finds a component again at one known location (the Talvik sub-system
// behind its tunnel): connects there and asks the product type until the
// component answers or the attempts are spent.
class IndirectConnectionComponentRelocator : public ComponentRelocatorBase {
public:
    IndirectConnectionComponentRelocator();
    ~IndirectConnectionComponentRelocator() override;

    // Only location is used.
    void relocate(const QString& location, const QString& serialNumber, const FoundHandler& onFound,
                  const std::function<void()>& onFailure) override;

    static constexpr int POLL_MS = 10;

private:
    enum class State : std::uint8_t { IDLE, BUSY };

    void processSteps();
    void stop() override;

    QTimer pollTimer_;
    State state_ = State::IDLE;
};

}  // namespace kelo
