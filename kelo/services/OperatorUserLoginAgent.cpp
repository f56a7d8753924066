/*
 * Wraps a UserLoginAgent so that a login or logout is seen as a plain pair of callbacks. Both
 * start overloads go through login(). It looks up the password, hands it to the agent, installs
 * the result handler and only then begins the agent at its first state. Logout sets the user and
 * begins at the logout state instead.
 */
#include "kelo/services/OperatorUserLoginAgent.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "kelo/services/ZephonPasswordGenerator.h"

namespace kelo {

namespace {

// Runs before anything else, so an empty callback throws before the agent is touched.
void requireHandlers(const std::function<void()>& onSuccess, const std::function<void()>& onFailure) {
    if (!onSuccess || !onFailure) throw std::invalid_argument("Handler functors can not be null");
}

}  // namespace

OperatorUserLoginAgent::OperatorUserLoginAgent(vesk::zephon::ControlCentre& controlCentre, int tickMs,
                                               int replyTimeoutMs)
    : agent_(controlCentre, tickMs, replyTimeoutMs) {}

void OperatorUserLoginAgent::start(vesk::zephon::ProductTypeId productType, const std::function<void()>& onSuccess,
                                   const std::function<void()>& onFailure) {
    // No model is passed, so the password lookup goes by the product type alone.
    login(productType, std::nullopt, onSuccess, onFailure);
}

void OperatorUserLoginAgent::start(vesk::zephon::ProductTypeId productType, std::uint8_t model,
                                   const std::function<void()>& onSuccess, const std::function<void()>& onFailure) {
    login(productType, model, onSuccess, onFailure);
}

void OperatorUserLoginAgent::startLogout(const std::function<void()>& onSuccess,
                                         const std::function<void()>& onFailure) {
    requireHandlers(onSuccess, onFailure);
    // Unlike login, logout needs no password; only the user is set before the agent begins.
    agent_.setLogoutUser(UserLoginAgent::User::OPERATOR);
    setResultHandler(onSuccess, onFailure);
    agent_.begin(UserLoginAgent::StateId::ISSUE_SET_USER_LOGOUT);
}

void OperatorUserLoginAgent::login(vesk::zephon::ProductTypeId productType, std::optional<std::uint8_t> model,
                                   const std::function<void()>& onSuccess, const std::function<void()>& onFailure) {
    requireHandlers(onSuccess, onFailure);
    std::vector<std::uint8_t> password;
    // With no known password the agent is never begun, so onFailure runs from inside start and
    // nothing is sent.
    if (!findZephonPassword(productType, password, model)) {
        onFailure();
        return;
    }
    agent_.setPassword(password);
    // The local copy of the password is overwritten with zeros once it has been passed to the
    // agent.
    std::fill(password.begin(), password.end(), 0);
    // The handler is installed before begin(), so every result of this run reaches this run's
    // callbacks; installing it replaces the handler of any earlier run.
    setResultHandler(onSuccess, onFailure);
    agent_.begin(UserLoginAgent::StateId::ISSUE_GET_USER_STATUS);
}

void OperatorUserLoginAgent::setResultHandler(const std::function<void()>& onSuccess,
                                              const std::function<void()>& onFailure) {
    // The callbacks are captured by value, so they outlive the caller's references. The agent's
    // one flag is split into success or failure.
    agent_.setResultHandler([onSuccess, onFailure](bool loggedIn) {
        if (loggedIn) {
            onSuccess();
            return;
        }
        onFailure();
    });
}

}  // namespace kelo
