#pragma once

#include <QDebug>

#include <cstdint>
#include <functional>
#include <utility>

#include "kelo/services/ExchangeCallbacks.h"

namespace kelo {

// The start, step, failure and abort rules that the application inquirers
// share.
//
// Every accepted start opens a new inquiry with a number of its own. Each
// continuation of the chain carries the number of the inquiry that started
// it and acts only while that inquiry is the current one, so a late result of
// an earlier inquiry (a login that was still under way when the inquirer was
// aborted and started again) can neither end nor complete a newer one.
class InquiryProgress {
public:
    enum State : std::int32_t {
        IDLE = 0,     // start is accepted
        RUNNING = 1,  // steps are under way and their results are taken
        ENDED = 2,    // single-use inquirers: no further start is accepted
    };

    // endState is where an inquiry ends (success, failure or abort): IDLE for
    // an inquirer that is used again, ENDED for one that serves one inquiry.
    explicit InquiryProgress(State endState) : endState_(endState) {}

    // The start guards: empty callbacks throw std::invalid_argument and leave
    // everything as it was; a start while not idle logs, calls onFailure at
    // once and returns false. An accepted start opens a new inquiry.
    template <typename Success>
    bool begin(const Success& onSuccess, const std::function<void()>& onFailure) {
        exchange::requireHandlers(onSuccess, onFailure);
        if (state_ != IDLE) {
            qDebug("Attempt to start inquiring whilst busy.");
            onFailure();
            return false;
        }
        ++inquiry_;
        state_ = RUNNING;
        return true;
    }

    std::uint32_t inquiry() const { return inquiry_; }
    State state() const { return state_; }

    // Whether this inquiry is the current one and still takes results.
    bool takesResults(std::uint32_t inquiry) const { return state_ == RUNNING && inquiry == inquiry_; }
    // Whether no newer inquiry has started since this one.
    bool isCurrent(std::uint32_t inquiry) const { return inquiry == inquiry_; }

    // Ends this inquiry if it still takes results; true when it did.
    bool end(std::uint32_t inquiry) {
        if (!takesResults(inquiry)) return false;
        state_ = endState_;
        return true;
    }

    void abort() { state_ = endState_; }

    // Starts a getter for one step. Its value goes to store only while the
    // inquiry still takes results; otherwise it is dropped and the chain
    // stops there.
    template <class Getter, typename Store>
    void read(Getter& getter, std::uint32_t inquiry, Store store, const std::function<void()>& onFailure) {
        getter.start(
            [this, inquiry, store = std::move(store)](auto&&... value) {
                if (takesResults(inquiry)) store(std::forward<decltype(value)>(value)...);
            },
            onFailure);
    }

    // The failure step of one inquiry: the first failure ends it and calls
    // onFailure; anything later, or from an earlier inquiry, is dropped.
    std::function<void()> failure(std::uint32_t inquiry, std::function<void()> onFailure) {
        return [this, inquiry, onFailure = std::move(onFailure)] {
            if (end(inquiry)) onFailure();
        };
    }

private:
    State endState_;
    State state_ = IDLE;
    std::uint32_t inquiry_ = 0;
};

}  // namespace kelo
