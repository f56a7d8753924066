#pragma once

#include <QSharedPointer>
#include <QVector>

#include "kelo/core/GlobalRegistry.h"
#include "kelo/services/ZephonPasswordGenerator.h"

namespace kelo::test {

// Gives a test its own list of password generators and puts the previous
// list back afterwards, so tests do not depend on what others registered.
class ScopedPasswordGenerators {
public:
    explicit ScopedPasswordGenerators(QVector<QSharedPointer<ZephonPasswordGenerator>> generators)
        : previous_(GlobalRegistry<ZephonPasswordGenerator>::instance()) {
        GlobalRegistry<ZephonPasswordGenerator>::instance() = std::move(generators);
    }
    ~ScopedPasswordGenerators() { GlobalRegistry<ZephonPasswordGenerator>::instance() = previous_; }
    ScopedPasswordGenerators(const ScopedPasswordGenerators&) = delete;
    ScopedPasswordGenerators& operator=(const ScopedPasswordGenerators&) = delete;

private:
    QVector<QSharedPointer<ZephonPasswordGenerator>> previous_;
};

}  // namespace kelo::test
