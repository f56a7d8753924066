/*
 * Tests UserLoginAgent against a scripted ControlCentrePeer. A login sends a status request, then
 * a session request, then a login request carrying a SHA-256 digest over the challenge followed by
 * the password, and reports exactly once through the result handler. The fixture owns the centre,
 * the peer and the agent; tests queue replies per command id with peer_.answer before begin, then
 * pump until a result arrives. Further cases cover refusals, resends after time-outs (ten per
 * step), stray or mismatched replies, a restart, a logout started from the handler, and handler
 * registration across agent lifetimes.
 */
#include "kelo/services/UserLoginAgent.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "fixtures/ControlCentrePeer.h"
#include "SentMessages.h"
#include "fixtures/LogCapture.h"
#include "vesk/Sha256.h"

namespace kelo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Peer = test::ControlCentrePeer;
using Reply = Peer::Reply;
using State = UserLoginAgent::StateId;

// The peer keys scripted replies on these ids; each also appears as the third byte of the matching
// sent message in the expectations.
constexpr std::uint16_t STATUS = 0x52;
constexpr std::uint16_t SESSION = 0x51;
constexpr std::uint16_t LOGIN = 0x50;
constexpr std::uint16_t LOGOUT = 0x53;

// The known answer: SHA-256 over the challenge 00 01 02 03 followed by the
// ASCII password "0123456789abcdef".
const Bytes knownPassword = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
const Bytes knownChallenge = {0x00, 0x01, 0x02, 0x03};
const Bytes knownDigest = {0xbb, 0x9f, 0x04, 0xf1, 0x5b, 0x09, 0x63, 0xfb, 0x75, 0x79, 0x28,
                           0xfd, 0xd8, 0x10, 0xe3, 0x4b, 0x79, 0x6a, 0xd7, 0xa2, 0x70, 0x22,
                           0x1d, 0x94, 0x8e, 0x5b, 0x22, 0x19, 0x4e, 0x69, 0x8f, 0xa1};
// SHA-256 of empty input.
const Bytes emptyDigest = {0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14, 0x9a, 0xfb, 0xf4,
                           0xc8, 0x99, 0x6f, 0xb9, 0x24, 0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b,
                           0x93, 0x4c, 0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55};

// head is taken by value so it can be appended to and returned without touching the caller's
// vector.
Bytes concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Produces the lowercase hex text the log check searches for, so a digest logged as hex would be
// caught.
QString hex(const Bytes& bytes) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())).toHex());
}

// RESPONSE bodies as the device sends them.
Bytes statusBody(std::uint8_t algorithm, std::uint8_t loggedIn) { return {algorithm, loggedIn, 0x00}; }
// The third byte is the challenge length, so an empty challenge gives a length of 0 and no
// trailing bytes.
Bytes sessionBody(std::uint8_t algorithm, std::uint8_t sessionId, const Bytes& challenge) {
    return concat({algorithm, sessionId, static_cast<std::uint8_t>(challenge.size())}, challenge);
}
// The first byte is the session id; a reply naming another session is expected to be ignored (see
// the test at 567).
Bytes loginBody(std::uint8_t sessionId) { return {sessionId, 0x01, 0x00}; }
// The login request the agent must send for a session and digest.
Bytes loginRequest(std::uint8_t sessionId, const Bytes& digest) {
    return concat({0x42, 0x00, 0x50, sessionId, 0x01, 0x20}, digest);
}

// A login agent on a control centre whose far end is a scripted peer. The
// agent ticks every millisecond; the reply time-out is long unless a test
// waits for time-outs on purpose, so a slow machine cannot cause resends.
class UserLoginAgentTest : public ::testing::Test {
protected:
    // centre_ is declared before peer_ and agent_, and members are initialised in declaration
    // order, so both see a constructed centre. The timeout subclass passes 5 instead of 10000.
    explicit UserLoginAgentTest(int replyTimeoutMs = 10000)
        : centre_(std::make_shared<vesk::zephon::ControlCentre>()),
          peer_(centre_),
          agent_(std::make_unique<UserLoginAgent>(*centre_, 1, replyTimeoutMs)) {
        // Only records results; run() then expects exactly one.
        agent_->setResultHandler([this](bool success) { results_.push_back(success); });
    }

    // One reply per step. Algorithm 1 is the one accepted; a second status byte of 0x00 leads on
    // to session and login, while the test at 475 shows 0x02 ends the run after the status.
    void scriptFullLogin(std::uint8_t sessionId = 0x2A, const Bytes& challenge = knownChallenge) {
        peer_.answer(STATUS, Reply::response(statusBody(1, 0x00)));
        peer_.answer(SESSION, Reply::response(sessionBody(1, sessionId, challenge)));
        peer_.answer(LOGIN, Reply::response(loginBody(sessionId)));
    }

    // Runs until the agent reported once; returns the result.
    bool run() {
        // Fails the test rather than hanging or crashing if the agent never reports; more than one
        // report is also a failure.
        EXPECT_TRUE(peer_.runUntil([this] { return !results_.empty(); }));
        EXPECT_EQ(results_.size(), 1u);
        // Guards front() so an empty result list returns false instead of being undefined.
        return !results_.empty() && results_.front();
    }

    // The messages the peer received, in send order.
    std::vector<Bytes> sent() const { return test::sentMessages(peer_); }

    std::shared_ptr<vesk::zephon::ControlCentre> centre_;
    Peer peer_;
    std::unique_ptr<UserLoginAgent> agent_;
    std::vector<bool> results_;
};

class UserLoginAgentTimeoutTest : public UserLoginAgentTest {
protected:
    // A 5 ms reply time-out makes resend and give-up paths run quickly.
    UserLoginAgentTimeoutTest() : UserLoginAgentTest(5) {}
};

// Expects the three requests in order, each step's log text in order, and the final COMPLETE
// state.
TEST_F(UserLoginAgentTest, FullLoginSendsTheKnownDigest) {
    test::LogCapture log;
    scriptFullLogin();
    agent_->setPassword(knownPassword);
    agent_->begin(State::ISSUE_GET_USER_STATUS);

    EXPECT_TRUE(run());
    const std::vector<Bytes> expected = {{0x02, 0x00, 0x52}, {0x02, 0x00, 0x51, 0x01}, loginRequest(0x2A, knownDigest)};
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(log.texts(), (QStringList{"Issue get user status", "Got Status, Awaiting Session...",
                                        "Issue get session id", "Got Session, Awaiting Result...",
                                        "Issue set user login", "Got Login for user: 1"}));
    EXPECT_EQ(agent_->state(), State::COMPLETE);
    // neither the password nor the digest made from it reaches the log
    EXPECT_FALSE(log.anyContains(QString::fromLatin1("0123456789abcdef")));
    EXPECT_FALSE(log.anyContains(hex(knownDigest)));
}

// A status reporting a logged-in operator succeeds after a single send.
TEST_F(UserLoginAgentTest, OperatorAlreadyLoggedInNeedsNoSessionOrLogin) {
    test::LogCapture log;
    peer_.answer(STATUS, Reply::response(statusBody(1, 0x02)));
    agent_->setPassword(knownPassword);
    agent_->begin(State::ISSUE_GET_USER_STATUS);

    EXPECT_TRUE(run());
    EXPECT_EQ(sent(), (std::vector<Bytes>{{0x02, 0x00, 0x52}}));
    EXPECT_TRUE(log.contains("Already logged in as user OPERATOR."));
}

// No password is set here, so the digest covers an empty challenge and an empty password.
TEST_F(UserLoginAgentTest, EmptyChallengeAndPasswordGiveTheDigestOfEmptyInput) {
    scriptFullLogin(0x07, {});
    agent_->begin(State::ISSUE_GET_USER_STATUS);

    EXPECT_TRUE(run());
    ASSERT_EQ(sent().size(), 3u);
    EXPECT_EQ(sent()[2], loginRequest(0x07, emptyDigest));
}

// Each refusal ends the run at once with false, after its own text.
TEST_F(UserLoginAgentTest, RefusalsEndTheRunWithFalse) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint16_t, Reply>> script;
        std::size_t sends;
        QString text;
    };
    const Case cases[] = {
        {"status with another hash algorithm", {{STATUS, Reply::response(statusBody(2, 0))}}, 1,
         "Device does not use SHA2 256 for hash alg"},
        {"session refused",
         {{STATUS, Reply::response(statusBody(1, 0))}, {SESSION, Reply::error(8)}},
         2,
         "Received err response"},
        {"session changes the hash algorithm",
         {{STATUS, Reply::response(statusBody(1, 0))}, {SESSION, Reply::response(sessionBody(2, 1, {9}))}},
         2,
         "Device now indicating that it doesn't use SHA2 256 for login, after it said it did."},
        {"wrong password",
         {{STATUS, Reply::response(statusBody(1, 0))},
          {SESSION, Reply::response(sessionBody(1, 1, knownChallenge))},
          {LOGIN, Reply::error(4)}},
         3,
         "Received err login response"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own centre, peer and agent, so queued replies and results cannot leak
        // between rows.
        auto centre = std::make_shared<vesk::zephon::ControlCentre>();
        Peer peer(centre);
        UserLoginAgent agent(*centre, 1, 10000);
        std::vector<bool> results;
        agent.setResultHandler([&](bool success) { results.push_back(success); });
        for (const auto& [id, reply] : c.script) peer.answer(id, reply);
        test::LogCapture log;
        agent.setPassword(knownPassword);
        agent.begin(State::ISSUE_GET_USER_STATUS);
        ASSERT_TRUE(peer.runUntil([&] { return !results.empty(); }));
        EXPECT_EQ(results, std::vector<bool>{false});
        EXPECT_EQ(peer.received().size(), c.sends);
        EXPECT_TRUE(log.contains(c.text));
        EXPECT_EQ(agent.state(), State::ERROR);
    }
}

// With no replies, each of ten status sends times out and logs once. Only one warning is logged,
// after the tenth; later pumping must send nothing.
TEST_F(UserLoginAgentTimeoutTest, SilentDeviceGetsTenStatusRequests) {
    test::LogCapture log;
    agent_->setPassword(knownPassword);
    agent_->begin(State::ISSUE_GET_USER_STATUS);

    EXPECT_FALSE(run());
    EXPECT_EQ(peer_.count(STATUS), 10);
    EXPECT_EQ(peer_.received().size(), 10u);
    EXPECT_EQ(log.count("Command response timed out \"AWAIT_STATUS\""), 10);
    EXPECT_EQ(log.texts(QtWarningMsg), QStringList{"Command retry exceeded, giving up"});
    // the run is over: nothing more is sent
    for (int pass = 0; pass < 20; ++pass) peer_.pump();
    EXPECT_EQ(peer_.received().size(), 10u);
}

// An error answer to status is retried rather than ending the run, unlike an error answer to
// session. The queued error is consumed first, then scriptFullLogin's reply, giving two status
// sends.
TEST_F(UserLoginAgentTimeoutTest, StatusAnsweredAsErrorIsAskedAgain) {
    test::LogCapture log;
    peer_.answer(STATUS, Reply::error(4));
    scriptFullLogin();
    agent_->setPassword(knownPassword);
    agent_->begin(State::ISSUE_GET_USER_STATUS);

    EXPECT_TRUE(run());
    EXPECT_EQ(peer_.count(STATUS), 2);
    EXPECT_TRUE(log.contains("Received non-inf user login status"));
}

// The first login reply names session 0x2B and is ignored. After the time-out the identical
// request is resent, and the reply naming 0x2A completes the run.
TEST_F(UserLoginAgentTimeoutTest, LoginConfirmingAnotherSessionIsIgnoredAndTheSameDigestIsSentAgain) {
    peer_.answer(STATUS, Reply::response(statusBody(1, 0)));
    peer_.answer(SESSION, Reply::response(sessionBody(1, 0x2A, knownChallenge)));
    peer_.answer(LOGIN, Reply::response(loginBody(0x2B)));
    peer_.answer(LOGIN, Reply::response(loginBody(0x2A)));
    agent_->setPassword(knownPassword);
    agent_->begin(State::ISSUE_GET_USER_STATUS);

    EXPECT_TRUE(run());
    const auto messages = sent();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[2], loginRequest(0x2A, knownDigest));
    EXPECT_EQ(messages[3], loginRequest(0x2A, knownDigest));
}

// Each step may be sent ten times, and the count starts again after a step
// that succeeded: a session that needs nine resends still leads to a login.
TEST_F(UserLoginAgentTimeoutTest, RetryCountStartsAgainAfterEachSuccessfulStep) {
    // Nine silences then an answer per step; each step succeeds on its tenth send. If the count
    // carried over, session would exceed the limit.
    for (int i = 0; i < 9; ++i) peer_.answer(STATUS, Reply::silence());
    peer_.answer(STATUS, Reply::response(statusBody(1, 0)));
    for (int i = 0; i < 9; ++i) peer_.answer(SESSION, Reply::silence());
    peer_.answer(SESSION, Reply::response(sessionBody(1, 3, knownChallenge)));
    peer_.answer(LOGIN, Reply::response(loginBody(3)));
    agent_->setPassword(knownPassword);
    agent_->begin(State::ISSUE_GET_USER_STATUS);

    EXPECT_TRUE(run());
    EXPECT_EQ(peer_.count(STATUS), 10);
    EXPECT_EQ(peer_.count(SESSION), 10);
    EXPECT_EQ(peer_.count(LOGIN), 1);
}

TEST_F(UserLoginAgentTest, StatusArrivingWhileAwaitingTheSessionIsIgnored) {
    peer_.answer(STATUS, Reply::response(statusBody(1, 0)));
    agent_->setPassword(knownPassword);
    agent_->begin(State::ISSUE_GET_USER_STATUS);
    // Waits until the status was accepted, so the injection below lands in AWAIT_SESSION.
    ASSERT_TRUE(peer_.runUntil([this] { return agent_->state() == State::AWAIT_SESSION; }));

    // a stray status saying the operator is logged in changes nothing
    peer_.inject({0x82, 0x00, 0x52, 0x01, 0x02, 0x00});
    EXPECT_EQ(agent_->state(), State::AWAIT_SESSION);
    EXPECT_TRUE(results_.empty());
}

// The handler starts a logout from inside itself. The size check keeps the logout's own result
// from starting another logout.
TEST_F(UserLoginAgentTest, ResultHandlerMayBeginALogout) {
    test::LogCapture log;
    scriptFullLogin();
    peer_.answer(LOGOUT, Reply::response({0x02, 0x00}));
    agent_->setPassword(knownPassword);
    agent_->setResultHandler([this](bool success) {
        results_.push_back(success);
        if (results_.size() > 1) return;
        agent_->setLogoutUser(UserLoginAgent::User::OPERATOR);
        agent_->begin(State::ISSUE_SET_USER_LOGOUT);
    });
    agent_->begin(State::ISSUE_GET_USER_STATUS);

    ASSERT_TRUE(peer_.runUntil([this] { return results_.size() == 2; }));
    EXPECT_EQ(results_, (std::vector<bool>{true, true}));
    ASSERT_EQ(sent().size(), 4u);
    EXPECT_EQ(sent()[3], (Bytes{0x42, 0x00, 0x53, 0x02}));
    EXPECT_TRUE(log.contains("Issue set user logout"));
    EXPECT_TRUE(log.contains("Got Logout for user: \"OPERATOR\""));
}

// A refused logout logs the same text as a refused login and reports false.
TEST_F(UserLoginAgentTest, RefusedLogoutEndsWithFalse) {
    test::LogCapture log;
    peer_.answer(LOGOUT, Reply::error(4));
    agent_->setLogoutUser(UserLoginAgent::User::OPERATOR);
    agent_->begin(State::ISSUE_SET_USER_LOGOUT);

    EXPECT_FALSE(run());
    EXPECT_TRUE(log.contains("Received err login response"));
}

// The second begin interrupts the first run while it awaits status; the first run must produce no
// result, and two status sends are seen in total.
TEST_F(UserLoginAgentTest, SecondBeginRestartsWithoutReportingTheFirstRun) {
    agent_->setPassword(knownPassword);
    agent_->begin(State::ISSUE_GET_USER_STATUS);
    ASSERT_TRUE(peer_.runUntil([this] { return agent_->state() == State::AWAIT_STATUS; }));
    peer_.pump();  // the first request reaches the silent peer
    scriptFullLogin();
    agent_->begin(State::ISSUE_GET_USER_STATUS);

    EXPECT_TRUE(run());
    EXPECT_EQ(peer_.count(STATUS), 2);
}

// begin throws std::invalid_argument while no handler is set, leaving the state IDLE. An empty
// std::function counts as no handler.
TEST(UserLoginAgentRulesTest, BeginWithoutResultHandlerIsRefused) {
    vesk::zephon::ControlCentre centre;
    UserLoginAgent agent(centre);
    EXPECT_THROW(agent.begin(UserLoginAgent::StateId::ISSUE_GET_USER_STATUS), std::invalid_argument);
    EXPECT_EQ(agent.state(), UserLoginAgent::StateId::IDLE);
    agent.setResultHandler({});
    EXPECT_THROW(agent.begin(UserLoginAgent::StateId::ISSUE_SET_USER_LOGOUT), std::invalid_argument);
}

// Out-of-range values give an empty state name and a fixed fallback user name.
TEST(UserLoginAgentRulesTest, Names) {
    EXPECT_EQ(UserLoginAgent::stateName(UserLoginAgent::StateId::AWAIT_LOGIN_RESULT), "AWAIT_LOGIN_RESULT");
    EXPECT_EQ(UserLoginAgent::stateName(static_cast<UserLoginAgent::StateId>(11)), QString());
    EXPECT_EQ(UserLoginAgent::userName(UserLoginAgent::User::PRODUCT_SPECIFIC_B), "PRODUCT_SPECIFIC_B");
    EXPECT_EQ(UserLoginAgent::userName(static_cast<UserLoginAgent::User>(8)), "?INVALID_USER?");
}

// Counts messages that reached no handler.
class UnhandledCounter : public vesk::zephon::ControlCentre::Observer {
public:
    void handlerReplaced(std::uint8_t, std::uint16_t) override {}
    void unsupportedService(std::uint8_t) override {}
    void unhandledMessage(std::uint8_t, std::uint16_t commandId) override { unhandled.push_back(commandId); }
    void malformedMessage() override {}
    std::vector<std::uint16_t> unhandled;
};

// The agent lives only inside the block. Replies for all four commands injected afterwards must
// each reach no handler.
TEST(UserLoginAgentRegistrationTest, DestroyedAgentLeavesNoHandlerBehind) {
    auto centre = std::make_shared<vesk::zephon::ControlCentre>();
    UnhandledCounter observer;
    centre->setObserver(&observer);
    Peer peer(centre);
    { UserLoginAgent agent(*centre); }

    for (const Bytes& answer : std::vector<Bytes>{{0x82, 0x00, 0x52, 0x01, 0x00, 0x00},
                                                  {0x82, 0x00, 0x51, 0x01, 0x01, 0x00},
                                                  {0x82, 0x00, 0x50, 0x01, 0x01, 0x00},
                                                  {0x82, 0x00, 0x53, 0x02, 0x00}}) {
        peer.inject(answer);
    }
    EXPECT_EQ(observer.unhandled, (std::vector<std::uint16_t>{STATUS, SESSION, LOGIN, LOGOUT}));
}

// The older agent is destroyed after the newer one registered on the same centre. The newer
// agent's full login must still complete, so destruction must not remove its handlers.
TEST(UserLoginAgentRegistrationTest, DestroyingAnOlderAgentKeepsTheNewerAgentsHandlers) {
    auto centre = std::make_shared<vesk::zephon::ControlCentre>();
    Peer peer(centre);
    auto older = std::make_unique<UserLoginAgent>(*centre, 1, 10000);
    UserLoginAgent newer(*centre, 1, 10000);
    older.reset();

    peer.answer(STATUS, Reply::response(statusBody(1, 0)));
    peer.answer(SESSION, Reply::response(sessionBody(1, 5, knownChallenge)));
    peer.answer(LOGIN, Reply::response(loginBody(5)));
    std::vector<bool> results;
    newer.setResultHandler([&](bool success) { results.push_back(success); });
    newer.setPassword(knownPassword);
    newer.begin(State::ISSUE_GET_USER_STATUS);
    ASSERT_TRUE(peer.runUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(peer.received().size(), 3u);
}

}  // namespace
}  // namespace kelo
