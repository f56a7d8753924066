/*
 * Each pass hands pending Qt events over before pumping the connection, and running() is checked
 * only after both, so a pass once begun always completes.
 */
#include "kelo/services/IdentificationLoop.h"

#include <QCoreApplication>
#include <QThread>

#include "kelo/core/TimeBase.h"
#include "kelo/device/ZephonConnection.h"

namespace kelo {

namespace {
constexpr int YIELD_MS = 1;
}  // namespace

void runIdentificationLoop(ZephonConnection& connection, const std::function<bool()>& running,
                           FirstPass firstPass) {
    if (firstPass == FirstPass::AFTER_CHECK && !running()) return;
    for (;;) {
        QCoreApplication::processEvents();
        connection.process();
        if (!running()) return;
        // The pause goes through TimeBase::ms; the cast suits the unsigned parameter of
        // QThread::msleep.
        QThread::msleep(static_cast<unsigned long>(TimeBase::ms(YIELD_MS)));
    }
}

}  // namespace kelo
