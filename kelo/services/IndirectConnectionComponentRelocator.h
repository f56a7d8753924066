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

// Finds a component again at one known location (the Talvik sub-system
// behind its tunnel): connects there and asks the product type until the
// component answers or the attempts are spent.
class IndirectConnectionComponentRelocator : public IComponentRelocator {
public:
    IndirectConnectionComponentRelocator();
    ~IndirectConnectionComponentRelocator() override;
    IndirectConnectionComponentRelocator(const IndirectConnectionComponentRelocator&) = delete;
    IndirectConnectionComponentRelocator& operator=(const IndirectConnectionComponentRelocator&) = delete;

    // Only location is used.
    void relocate(const QString& location, const QString& serialNumber, const FoundHandler& onFound,
                  const std::function<void()>& onFailure) override;
    void cancel() override;

    static constexpr int POLL_MS = 10;

private:
    enum Event : int { PRODUCT_TYPE_RECEIVED = 0, FAILED = 1 };

    void processSteps(const QString& location, const FoundHandler& onFound, const std::function<void()>& onFailure);
    void tearDown();

    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
    std::shared_ptr<ZephonConnection> connection_;
    ProductTypeGetter productTypeGetter_;
    QTimer pollTimer_;
    bool busy_ = false;
    std::deque<Event> events_;
    vesk::zephon::ProductTypeId productType_ = vesk::zephon::ProductTypeId{0};
    std::uint32_t relocation_ = 0;
};

}  // namespace kelo
