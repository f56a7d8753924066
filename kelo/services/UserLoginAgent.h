#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/control/LpdVector.h"
#include "vesk/zephon/control/UserLoginCommand.h"
#include "vesk/zephon/control/UserLoginSessionCommand.h"
#include "vesk/zephon/control/UserLoginStatusCommand.h"
#include "vesk/zephon/control/UserLogoutCommand.h"

namespace kelo {

// Logs one user role into a device, or out of it, by challenge and response:
//
//   host                                   device
//   GET  user login status (82)       ->
//                                     <-   RESPONSE hash algorithm 1, logged-in mask
//   GET  user login session (81), 1   ->
//                                     <-   RESPONSE 1, session id, challenge (n, n bytes)
//   SET  user login (80): session id,
//        user 1, 32, SHA-256(challenge
//        || password)                 ->
//                                     <-   RESPONSE session id, user
//
// A logout is one SET of user logout (83) with the mask 1 << user.
//
// The agent is a small state machine stepped by its own timer (every 10 ms).
// Each request waits 1000 ms for its answer and is sent again after a
// time-out, at most ten times per step; the count starts again after each
// step that succeeds. The outcome goes to the result handler, once per run,
// from the timer step; the handler may begin the next run from inside.
//
// The password is a secret: it is never logged or shown, and neither is the
// digest made from it.
//
// The agent registers its four answer handlers with the control centre when
// it is made and removes exactly those registrations when it is destroyed; a
// newer agent on the same control centre keeps its own. The control centre
// must outlive the agent.
class UserLoginAgent : public QObject {
    Q_OBJECT

public:
    enum class StateId : int {
        IDLE = 0,
        ISSUE_GET_USER_STATUS = 1,
        AWAIT_STATUS = 2,
        ISSUE_GET_SESSION_ID = 3,
        AWAIT_SESSION = 4,
        ISSUE_SET_USER_LOGIN = 5,
        AWAIT_LOGIN_RESULT = 6,
        ISSUE_SET_USER_LOGOUT = 7,
        AWAIT_LOGOUT_RESULT = 8,
        COMPLETE = 9,
        ERROR = 10,
    };

    enum class User : std::uint8_t {
        ANONYMOUS = 0,
        OPERATOR = 1,
        PRODUCTION_TESTER = 2,
        FIELD_TESTER = 3,
        SOFTWARE_DEVELOPER = 4,
        TAG_DEVELOPER = 5,
        PRODUCT_SPECIFIC_A = 6,
        PRODUCT_SPECIFIC_B = 7,
    };

    using LoginCommand = vesk::zephon::control::UserLoginCommand<vesk::zephon::control::LpdVector<unsigned char>>;
    using SessionCommand =
        vesk::zephon::control::UserLoginSessionCommand<vesk::zephon::control::LpdVector<unsigned char>>;
    using StatusCommand = vesk::zephon::control::UserLoginStatusCommand;
    using LogoutCommand = vesk::zephon::control::UserLogoutCommand;

    static constexpr int TICK_MS = 10;
    static constexpr int REPLY_TIMEOUT_MS = 1000;
    static constexpr int MAXIMUM_SENDS = 10;

    // The tick and the reply time-out are read through the program's time
    // base; tests may pass shorter ones.
    explicit UserLoginAgent(vesk::zephon::ControlCentre& controlCentre, int tickMs = TICK_MS,
                            int replyTimeoutMs = REPLY_TIMEOUT_MS);
    ~UserLoginAgent() override;
    UserLoginAgent(const UserLoginAgent&) = delete;
    UserLoginAgent& operator=(const UserLoginAgent&) = delete;

    // Set before a login run. The agent keeps its own copy.
    void setPassword(const std::vector<std::uint8_t>& password);
    // Set before a logout run.
    void setLogoutUser(User user) { logoutUser_ = user; }
    // Set before a run; called with true or false once per run.
    void setResultHandler(std::function<void(bool)> handler) { resultHandler_ = std::move(handler); }

    // Starts a run from the given state: ISSUE_GET_USER_STATUS to log in,
    // ISSUE_SET_USER_LOGOUT to log out. A run under way is restarted without
    // a result. Throws std::invalid_argument when no result handler is set.
    void begin(const StateId& state);

    StateId state() const { return state_; }

    // The state's name; empty for a value that is not a state.
    static QString stateName(StateId state);
    // The user's name; "?INVALID_USER?" above 7.
    static QString userName(User user);

private:
    void onTimer();
    void onStatusResponse(std::unique_ptr<StatusCommand>&& response);
    void onSessionResponse(std::unique_ptr<SessionCommand>&& response);
    void onLoginResponse(std::unique_ptr<LoginCommand>&& response);
    void onLogoutResponse(std::unique_ptr<LogoutCommand>&& response);

    void issue(StateId awaited, StateId next);
    void awaitReply();
    void report(bool success);
    void wipeSecrets();

    int retryCount_ = 0;
    StateId awaitedIssueState_ = StateId::IDLE;
    StateId state_ = StateId::IDLE;
    std::uint8_t sessionId_ = 0;
    User logoutUser_ = User::ANONYMOUS;
    vesk::zephon::ControlCentre& controlCentre_;
    std::vector<std::uint8_t> sessionData_;
    std::vector<std::uint8_t> password_;
    std::function<void(bool)> resultHandler_;
    QTimer timer_;
    QElapsedTimer replyTimer_;
    int replyTimeoutMs_;
    vesk::zephon::ControlCentre::HandlerToken statusHandler_;
    vesk::zephon::ControlCentre::HandlerToken sessionHandler_;
    vesk::zephon::ControlCentre::HandlerToken loginHandler_;
    vesk::zephon::ControlCentre::HandlerToken logoutHandler_;
};

}  // namespace kelo
