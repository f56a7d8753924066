#pragma once

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

#include "kelo/core/TimeBase.h"
#include "kelo/device/ZephonCommandExchange.h"
#include "kelo/services/IZephonDeviceInfoGetter.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/control/Mode.h"

namespace kelo {

// The common part of the getters that ask a device again until its answer is
// ready: one GET of Cmd per poll, a wait of the poll interval after each
// not-yet answer, and at most the maximum number of polls per start. The
// derived getter judges each answer (answered()).
//
// Every start counts its polls from zero, so a getter kept for several checks
// polls the full number of times in each.
//
// Exactly one callback follows each accepted start, once, unless abort() is
// called while the getter waits between two polls, which ends it without a
// callback. A start while running calls the new failure callback at once;
// empty callbacks throw std::invalid_argument. Destruction calls nothing.
template <class Cmd, typename Success>
class PollingGetter : public QObject, public IZephonDeviceInfoGetter {
public:
    using Command = Cmd;

    void start(const Success& onSuccess, const std::function<void()>& onFailure) {
        if (!onSuccess || !onFailure) throw std::invalid_argument("Handler functors can not be null");
        if (running_) {
            qDebug("Attempt to start while busy");
            onFailure();
            return;
        }
        running_ = true;
        ++run_;
        polls_ = 0;
        QObject::connect(
            &pollTimer_, &QTimer::timeout, &pollTimer_,
            [this, onSuccess, onFailure] {
                if (running_) poll(onSuccess, onFailure);
            },
            Qt::DirectConnection);
        poll(onSuccess, onFailure);
    }

    void abort() override {
        // A running request ends through the failure handler; a wait between
        // polls ends silently. The failure callback may start the getter
        // again: that start is a new run, which this abort leaves alone.
        const std::uint64_t aborted = run_;
        exchange_.abort();
        if (run_ == aborted) stopPolling();
    }

    std::uint32_t maxPolls() const { return maxPolls_; }

protected:
    PollingGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
                  std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs, std::uint32_t maxPolls,
                  std::int64_t pollIntervalMs)
        : exchange_(controlCentre, maxAttempts, firstTimeoutMs, resendTimeoutMs),
          controlCentre_(std::move(controlCentre)),
          maxPolls_(maxPolls),
          pollIntervalMs_(pollIntervalMs) {
        pollTimer_.setSingleShot(true);
    }

    ~PollingGetter() override = default;

    // Judges one answer: calls notYet() or finishes with success() or failure().
    virtual void answered(const Cmd& answer, const Success& onSuccess, const std::function<void()>& onFailure) = 0;

    // Counts a not-yet answer. True when the next poll is scheduled; false at
    // the limit, where the derived getter ends the start.
    bool notYet() {
        ++polls_;
        if (polls_ >= maxPolls_) return false;
        pollTimer_.start(TimeBase::ms(static_cast<int>(
            std::clamp<std::int64_t>(pollIntervalMs_, 0, std::numeric_limits<int>::max()))));
        return true;
    }

    // Back to idle before a callback runs, so the callback may start again.
    void stopPolling() {
        pollTimer_.stop();
        QObject::disconnect(&pollTimer_, &QTimer::timeout, nullptr, nullptr);
        running_ = false;
    }

private:
    void poll(const Success& onSuccess, const std::function<void()>& onFailure) {
        exchange_.start({[] { return std::make_unique<Cmd>(vesk::zephon::control::Mode::GET); },
                         [this, onSuccess, onFailure](const Cmd& answer) {
                             if (!running_) return;
                             answered(answer, onSuccess, onFailure);
                         },
                         [this, onFailure](ZephonCommandExchangeBase::FailureReason) {
                             stopPolling();
                             onFailure();
                         }});
    }

    bool running_ = false;
    // Counts the accepted starts, so that abort() can tell its own run from
    // one started by the callback it caused.
    std::uint64_t run_ = 0;
    QTimer pollTimer_;
    std::uint32_t polls_ = 0;
    ZephonCommandExchange<Cmd> exchange_;
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
    std::uint32_t maxPolls_;
    std::int64_t pollIntervalMs_;
};

}  // namespace kelo
