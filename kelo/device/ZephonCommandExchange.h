#pragma once

#include <QDebug>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "kelo/core/TimeBase.h"
#include "kelo/device/ZephonCommandExchangeBase.h"
#include "kelo/device/ZephonCommandName.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/ZephonError.h"
#include "vesk/zephon/control/Mode.h"

namespace kelo {

// One request of command Cmd and its answer over a control centre: sends the
// request, waits for a RESPONSE or ERROR with the command's id, sends again
// after each time-out until the attempts are spent, and reports the outcome
// through exactly one callback. One object serves any number of successive
// exchanges of its command, one at a time.
//
// The exchange is idle again before it calls a result callback, so the
// callback may start it at once (the file transfer does so for every chunk).
// Destroying a running exchange calls no callback. A reply that arrives after
// the exchange ended is ignored.
template <class Cmd>
class ZephonCommandExchange : public ZephonCommandExchangeBase {
public:
    struct ExchangeCallbacks {
        // Builds the request; called anew for every send.
        std::function<std::unique_ptr<Cmd>()> makeRequest;
        std::function<void(const Cmd&)> onResponse;
        std::function<void(FailureReason)> onFailure;
    };

    // maxAttempts counts the first send; 0, 1 and any negative value all mean
    // a single send. Time-outs are in milliseconds at the program's scale.
    ZephonCommandExchange(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
                          std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs)
        : controlCentre_(std::move(controlCentre)),
          maxAttempts_(maxAttempts),
          firstTimeout_(firstTimeoutMs),
          resendTimeout_(resendTimeoutMs) {
        timer_.setSingleShot(true);
    }

    ZephonCommandExchange(const ZephonCommandExchange&) = delete;
    ZephonCommandExchange& operator=(const ZephonCommandExchange&) = delete;

    // Ends silently: no callback, and only this exchange's own registration
    // leaves the control centre, so a newer exchange of the same command on it
    // keeps receiving its replies.
    ~ZephonCommandExchange() override { controlCentre_->template removeHandler<Cmd>(registration_); }

    void start(const ExchangeCallbacks& callbacks) {
        if (!callbacks.makeRequest || !callbacks.onResponse || !callbacks.onFailure) {
            throw std::invalid_argument("Handler functor can not be null");
        }
        if (running_) {
            qDebug("Attempt to start while busy");
            callbacks.onFailure(BUSY);
            return;
        }
        storedOnFailure_ = callbacks.onFailure;
        running_ = true;

        // Both handlers hold their own copy of the callbacks: a callback that
        // starts the exchange again replaces the registration and the timer
        // connection while the old handler is still running.
        registration_ = controlCentre_->template setHandler<Cmd>(
            [this, callbacks](std::unique_ptr<Cmd>&& command) { answer(*command, callbacks); });
        QObject::connect(
            &timer_, &QTimer::timeout, &timer_, [this, callbacks] { timedOut(callbacks); }, Qt::DirectConnection);
        send(callbacks);
    }

    // Ends a running exchange with ABORTED; nothing happens when idle.
    void abort() {
        if (!running_) return;
        finish();
        const auto onFailure = std::move(storedOnFailure_);
        storedOnFailure_ = nullptr;
        onFailure(ABORTED);
    }

    bool isRunning() const { return running_; }

private:
    static constexpr const char* displayName() { return ZephonCommandName<Cmd>::value; }

    void send(const ExchangeCallbacks& callbacks) {
        if (!running_) return;
        // A request that is not built is not sent; the timer runs all the
        // same and the next attempt asks again.
        const std::unique_ptr<Cmd> request = callbacks.makeRequest();
        if (request && !controlCentre_->send(request, 1)) {
            // One that cannot be written never will be: no attempt could
            // succeed, so the exchange fails at the next turn of the event
            // loop (never inside start) instead of timing out.
            qDebug().noquote() << QStringLiteral("Cannot write request for %1").arg(QLatin1String(displayName()));
            unwritable_ = true;
            timer_.start(0);
            return;
        }
        const std::int64_t timeout = attempts_ != 0 ? resendTimeout_ : firstTimeout_;
        timer_.start(TimeBase::ms(clampToInt(timeout)));
    }

    // Runs inside the control centre's dispatch. Nothing of the exchange is
    // touched after a callback: it may have started the exchange again or
    // destroyed it.
    void answer(const Cmd& command, const ExchangeCallbacks& callbacks) {
        if (!running_) return;  // answers an exchange that has already ended
        switch (command.kind) {
        case vesk::zephon::control::Mode::RESPONSE:
            finish();
            callbacks.onResponse(command);
            return;
        case vesk::zephon::control::Mode::ERROR: {
            qDebug().noquote() << QStringLiteral("Received error %1 to %2")
                                      .arg(QLatin1String(vesk::zephon::zephonErrorName(command.errorCode)),
                                           QLatin1String(displayName()));
            finish();
            const bool unauthorised =
                command.errorCode == static_cast<std::uint8_t>(vesk::zephon::ZephonError::UNAUTHORISED);
            callbacks.onFailure(unauthorised ? UNAUTHORISED : ZEPHON_ERROR);
            return;
        }
        default:
            // A request of the same command from the other side is no answer.
            return;
        }
    }

    void timedOut(const ExchangeCallbacks& callbacks) {
        if (unwritable_) {
            finish();
            callbacks.onFailure(ZEPHON_ERROR);
            return;
        }
        qDebug() << "Timed out waiting for reseponse to " << displayName();
        ++attempts_;
        if (attempts_ < attemptLimit()) {
            qDebug("Resending.");
            send(callbacks);
            return;
        }
        qDebug("Giving Up.");
        finish();
        callbacks.onFailure(TIMEOUT);
    }

    // Back to idle, before any result callback runs.
    void finish() {
        timer_.stop();
        QObject::disconnect(&timer_, &QTimer::timeout, nullptr, nullptr);
        running_ = false;
        attempts_ = 0;
        unwritable_ = false;
    }

    // The number of sends an exchange may make. A limit below 1 still sends
    // once: a negative one would otherwise resend for ever.
    std::uint32_t attemptLimit() const { return static_cast<std::uint32_t>(std::max(maxAttempts_, 1)); }

    static int clampToInt(std::int64_t milliseconds) {
        return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 0, std::numeric_limits<int>::max()));
    }

    bool running_ = false;
    std::uint32_t attempts_ = 0;  // time-outs of the running exchange
    bool unwritable_ = false;     // the running exchange's request cannot be written
    QTimer timer_;
    std::function<void(FailureReason)> storedOnFailure_;
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
    int maxAttempts_;
    std::int64_t firstTimeout_;
    std::int64_t resendTimeout_;
    vesk::zephon::ControlCentre::HandlerToken registration_ = vesk::zephon::ControlCentre::NO_HANDLER;
};

}  // namespace kelo
