/*
 * Drives a challenge-and-response login or a logout through a state machine stepped by timer_. On
 * each tick an ISSUE state sends its request and moves to the matching AWAIT state. The answer
 * handlers then move the state on, or to ERROR. An AWAIT state that runs past the reply time-out
 * falls back to its ISSUE state, and the next tick sends the request again. COMPLETE and ERROR are
 * reported from the next tick, never from an answer handler. The session challenge and the
 * password live in sessionData_ and password_ and are overwritten with zeros when replaced or when
 * the agent is destroyed.
 */
#include "kelo/services/UserLoginAgent.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>

#include "kelo/core/TimeBase.h"
#include "vesk/Sha256.h"

namespace kelo {

using vesk::zephon::control::Mode;

namespace {

constexpr std::uint8_t SHA2_256 = 1;
// OPERATOR is 1, so the mask is 1 << 1 = 0b10.
constexpr std::uint8_t OPERATOR_MASK = 1u << static_cast<unsigned>(UserLoginAgent::User::OPERATOR);
// Every request of the agent is sent with this same queue number.
constexpr int OUTPUT_QUEUE = 1;

}  // namespace

UserLoginAgent::UserLoginAgent(vesk::zephon::ControlCentre& controlCentre, int tickMs, int replyTimeoutMs)
    : controlCentre_(controlCentre), replyTimeoutMs_(replyTimeoutMs) {
    // With the default 10 ms tick and 1000 ms reply time-out, a request is given about 100 ticks
    // before it is sent again.
    timer_.setInterval(TimeBase::ms(tickMs));
    connect(&timer_, &QTimer::timeout, this, &UserLoginAgent::onTimer);
    // Each registration returns a token; the destructor hands back exactly these four tokens.
    statusHandler_ = controlCentre_.setHandler<StatusCommand>(
        [this](std::unique_ptr<StatusCommand>&& response) { onStatusResponse(std::move(response)); });
    sessionHandler_ = controlCentre_.setHandler<SessionCommand>(
        [this](std::unique_ptr<SessionCommand>&& response) { onSessionResponse(std::move(response)); });
    loginHandler_ = controlCentre_.setHandler<LoginCommand>(
        [this](std::unique_ptr<LoginCommand>&& response) { onLoginResponse(std::move(response)); });
    logoutHandler_ = controlCentre_.setHandler<LogoutCommand>(
        [this](std::unique_ptr<LogoutCommand>&& response) { onLogoutResponse(std::move(response)); });
}

UserLoginAgent::~UserLoginAgent() {
    // Only our own registrations: a newer agent on the same control centre
    // has replaced them and keeps its handlers.
    controlCentre_.removeHandler<StatusCommand>(statusHandler_);
    controlCentre_.removeHandler<SessionCommand>(sessionHandler_);
    controlCentre_.removeHandler<LoginCommand>(loginHandler_);
    controlCentre_.removeHandler<LogoutCommand>(logoutHandler_);
    // The secrets are wiped after the handlers are removed, so no answer can arrive and use them
    // afterwards.
    wipeSecrets();
}

void UserLoginAgent::setPassword(const std::vector<std::uint8_t>& password) {
    // The old bytes are zeroed before the assignment, so they do not stay behind if the new
    // password needs a fresh buffer.
    std::fill(password_.begin(), password_.end(), 0);
    password_ = password;
}

void UserLoginAgent::begin(const StateId& state) {
    // The check comes before any state changes, so a throw leaves a run under way untouched.
    if (!resultHandler_) throw std::invalid_argument("Handler functor can not be null");
    retryCount_ = 0;
    awaitedIssueState_ = StateId::IDLE;
    state_ = state;
    // QTimer::start restarts a running timer, so a run under way continues from the new state
    // without reporting.
    timer_.start();
}

QString UserLoginAgent::stateName(StateId state) {
    switch (state) {
    case StateId::IDLE: return QStringLiteral("IDLE");
    case StateId::ISSUE_GET_USER_STATUS: return QStringLiteral("ISSUE_GET_USER_STATUS");
    case StateId::AWAIT_STATUS: return QStringLiteral("AWAIT_STATUS");
    case StateId::ISSUE_GET_SESSION_ID: return QStringLiteral("ISSUE_GET_SESSION_ID");
    case StateId::AWAIT_SESSION: return QStringLiteral("AWAIT_SESSION");
    case StateId::ISSUE_SET_USER_LOGIN: return QStringLiteral("ISSUE_SET_USER_LOGIN");
    case StateId::AWAIT_LOGIN_RESULT: return QStringLiteral("AWAIT_LOGIN_RESULT");
    case StateId::ISSUE_SET_USER_LOGOUT: return QStringLiteral("ISSUE_SET_USER_LOGOUT");
    case StateId::AWAIT_LOGOUT_RESULT: return QStringLiteral("AWAIT_LOGOUT_RESULT");
    case StateId::COMPLETE: return QStringLiteral("COMPLETE");
    case StateId::ERROR: return QStringLiteral("ERROR");
    // Reached only for an integer cast to StateId that names no state.
    default: return QString();
    }
}

QString UserLoginAgent::userName(User user) {
    switch (user) {
    case User::ANONYMOUS: return QStringLiteral("ANONYMOUS");
    case User::OPERATOR: return QStringLiteral("OPERATOR");
    case User::PRODUCTION_TESTER: return QStringLiteral("PRODUCTION_TESTER");
    case User::FIELD_TESTER: return QStringLiteral("FIELD_TESTER");
    case User::SOFTWARE_DEVELOPER: return QStringLiteral("SOFTWARE_DEVELOPER");
    case User::TAG_DEVELOPER: return QStringLiteral("TAG_DEVELOPER");
    case User::PRODUCT_SPECIFIC_A: return QStringLiteral("PRODUCT_SPECIFIC_A");
    case User::PRODUCT_SPECIFIC_B: return QStringLiteral("PRODUCT_SPECIFIC_B");
    default: return QStringLiteral("?INVALID_USER?");
    }
}

void UserLoginAgent::onTimer() {
    switch (state_) {
    case StateId::ISSUE_GET_USER_STATUS: {
        qDebug("Issue get user status");
        controlCentre_.send(std::make_unique<StatusCommand>(Mode::GET), OUTPUT_QUEUE);
        // issue runs after the send, so the reply time-out is measured from the moment the request
        // went out.
        issue(StateId::ISSUE_GET_USER_STATUS, StateId::AWAIT_STATUS);
        break;
    }
    case StateId::ISSUE_GET_SESSION_ID: {
        qDebug("Issue get session id");
        auto request = std::make_unique<SessionCommand>(Mode::GET);
        // The session is asked for hash algorithm 1, the same value the status answer had to
        // report.
        request->hashAlgorithm = SHA2_256;
        controlCentre_.send(request, OUTPUT_QUEUE);
        issue(StateId::ISSUE_GET_SESSION_ID, StateId::AWAIT_SESSION);
        break;
    }
    case StateId::ISSUE_SET_USER_LOGIN: {
        qDebug("Issue set user login");
        vesk::Sha256 sha;
        // The challenge is hashed before the password; swapping the two updates would give a
        // digest the device does not expect.
        sha.update(sessionData_.data(), sessionData_.size());
        sha.update(password_.data(), password_.size());
        auto digest = sha.finish();
        auto request = std::make_unique<LoginCommand>(Mode::SET);
        request->sessionId = sessionId_;
        request->user = static_cast<std::uint8_t>(User::OPERATOR);
        request->data.assign(digest.begin(), digest.end());
        controlCentre_.send(request, OUTPUT_QUEUE);
        // Once send has returned, the local digest and the request's data are overwritten with
        // zeros.
        std::fill(digest.begin(), digest.end(), 0);
        std::fill(request->data.begin(), request->data.end(), 0);
        issue(StateId::ISSUE_SET_USER_LOGIN, StateId::AWAIT_LOGIN_RESULT);
        break;
    }
    case StateId::ISSUE_SET_USER_LOGOUT: {
        qDebug("Issue set user logout");
        auto request = std::make_unique<LogoutCommand>(Mode::SET);
        // The logout mask has one bit per user; OPERATOR gives 0b10 and PRODUCTION_TESTER gives
        // 0b100.
        request->users = static_cast<std::uint8_t>(1u << static_cast<unsigned>(logoutUser_));
        controlCentre_.send(request, OUTPUT_QUEUE);
        issue(StateId::ISSUE_SET_USER_LOGOUT, StateId::AWAIT_LOGOUT_RESULT);
        break;
    }
    case StateId::AWAIT_STATUS:
    case StateId::AWAIT_SESSION:
    case StateId::AWAIT_LOGIN_RESULT:
    case StateId::AWAIT_LOGOUT_RESULT:
        awaitReply();
        break;
    // The result is reported on the tick after an answer handler set COMPLETE or ERROR, so the
    // handler always runs from the timer step.
    case StateId::COMPLETE:
        report(true);
        break;
    case StateId::ERROR:
        report(false);
        break;
    default:
        break;
    }
}

void UserLoginAgent::issue(StateId awaited, StateId next) {
    // Remembers which ISSUE state to return to if the answer times out.
    awaitedIssueState_ = awaited;
    state_ = next;
    replyTimer_.start();
}

void UserLoginAgent::awaitReply() {
    // Before the time-out this tick does nothing and the answer handlers may still move the state
    // on.
    if (replyTimer_.elapsed() < TimeBase::ms(replyTimeoutMs_)) return;
    qDebug() << "Command response timed out" << stateName(state_);
    ++retryCount_;
    // the next tick sends the same request again
    state_ = awaitedIssueState_;
    awaitedIssueState_ = StateId::IDLE;
    // The count rises by one per time-out, so the tenth time-out of one step, after ten sends,
    // ends the run with ERROR.
    if (retryCount_ >= MAXIMUM_SENDS) {
        qWarning("Command retry exceeded, giving up");
        state_ = StateId::ERROR;
        retryCount_ = 0;
    }
}

void UserLoginAgent::report(bool success) {
    // The timer stops first so no tick runs while the handler does; a begin from inside the
    // handler starts it again.
    timer_.stop();
    state_ = success ? StateId::COMPLETE : StateId::ERROR;
    // The handler may begin the next run or replace itself; it runs from a
    // copy, and nothing of the agent is touched after it.
    const auto handler = resultHandler_;
    if (handler) handler(success);
}

void UserLoginAgent::onStatusResponse(std::unique_ptr<StatusCommand>&& response) {
    // Every answer handler ignores answers that arrive in any other state, so late or unasked-for
    // answers change nothing.
    if (state_ != StateId::AWAIT_STATUS) return;
    // A non-RESPONSE answer is ignored and the time-out sends the request again.
    if (response->kind != Mode::RESPONSE) {
        qDebug("Received non-inf user login status");
        return;
    }
    if (response->hashAlgorithm != SHA2_256) {
        qDebug("Device does not use SHA2 256 for hash alg");
        state_ = StateId::ERROR;
        return;
    }
    // When the operator bit is already set, the run skips the session and login requests and
    // completes.
    if ((response->loggedInUsers & OPERATOR_MASK) != 0) {
        qDebug("Already logged in as user OPERATOR.");
        state_ = StateId::COMPLETE;
        return;
    }
    state_ = StateId::ISSUE_GET_SESSION_ID;
    // Each step that succeeds gives the next request a fresh set of ten sends.
    retryCount_ = 0;
    qDebug("Got Status, Awaiting Session...");
}

void UserLoginAgent::onSessionResponse(std::unique_ptr<SessionCommand>&& response) {
    if (state_ != StateId::AWAIT_SESSION) return;
    // An ERROR answer ends the run at once; other non-RESPONSE kinds are ignored and left to the
    // time-out.
    if (response->kind == Mode::ERROR) {
        qDebug("Received err response");
        state_ = StateId::ERROR;
        return;
    }
    if (response->kind != Mode::RESPONSE) {
        qDebug("Received non-INF user login session");
        return;
    }
    if (response->hashAlgorithm != SHA2_256) {
        qDebug("Device now indicating that it doesn't use SHA2 256 for login, after it said it did.");
        state_ = StateId::ERROR;
        return;
    }
    sessionId_ = response->sessionId;
    // The session id and challenge are kept for the login digest built on the next tick.
    sessionData_.assign(response->data.begin(), response->data.end());
    state_ = StateId::ISSUE_SET_USER_LOGIN;
    retryCount_ = 0;
    qDebug("Got Session, Awaiting Result...");
}

void UserLoginAgent::onLoginResponse(std::unique_ptr<LoginCommand>&& response) {
    if (state_ != StateId::AWAIT_LOGIN_RESULT) return;
    if (response->kind == Mode::ERROR) {
        qDebug("Received err login response");
        state_ = StateId::ERROR;
        return;
    }
    // A confirmation of another session is not ours; the time-out sends the
    // login again.
    if (response->kind != Mode::RESPONSE || response->sessionId != sessionId_) return;
    qDebug() << "Got Login for user:" << unsigned{response->user};
    state_ = StateId::COMPLETE;
}

void UserLoginAgent::onLogoutResponse(std::unique_ptr<LogoutCommand>&& response) {
    // A logout is confirmed by any RESPONSE answer; unlike the login, no session id is compared.
    if (state_ != StateId::AWAIT_LOGOUT_RESULT) return;
    if (response->kind == Mode::ERROR) {
        qDebug("Received err login response");
        state_ = StateId::ERROR;
        return;
    }
    if (response->kind != Mode::RESPONSE) return;
    qDebug() << "Got Logout for user:" << userName(logoutUser_);
    state_ = StateId::COMPLETE;
}

// Zeroing the bytes without resizing the vectors means the memory is overwritten in place.
void UserLoginAgent::wipeSecrets() {
    std::fill(password_.begin(), password_.end(), 0);
    std::fill(sessionData_.begin(), sessionData_.end(), 0);
}

}  // namespace kelo
