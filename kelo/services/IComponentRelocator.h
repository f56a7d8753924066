#pragma once

#include <QString>

#include <functional>

#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

// Finds a detector component again after it has reset and reports its product
// type and the location at which it answered; the caller connects there anew.
//
// Exactly one of onFound and onFailure runs per accepted relocation, from a
// timer slot and never from inside relocate(), unless cancel() or the
// relocator's destruction ends it first. A refused relocation (one is already
// running, or no connection can be made) runs onFailure from inside
// relocate(). Empty callbacks throw std::invalid_argument.
class IComponentRelocator {
public:
    using FoundHandler = std::function<void(vesk::zephon::ProductTypeId, QString)>;

    virtual void relocate(const QString& location, const QString& serialNumber, const FoundHandler& onFound,
                          const std::function<void()>& onFailure) = 0;
    virtual void cancel() = 0;
    virtual ~IComponentRelocator() = default;
};

}  // namespace kelo
