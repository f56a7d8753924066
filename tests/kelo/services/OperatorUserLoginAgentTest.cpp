/*
 * Tests OperatorUserLoginAgent against a scripted device. The fixture installs the family's
 * password generators, wires an agent to a ControlCentre and a ControlCentrePeer, and records
 * which callback ran. scriptLoginOn answers the status, session and login commands, and digestFor
 * recomputes the SHA-256 the login message must carry. Comparing that digest shows which password
 * each product type and model selects. Further tests cover refused logins and logouts, parts with
 * no password, an empty generator set, empty callbacks and a second start replacing the first.
 */
#include "kelo/services/OperatorUserLoginAgent.h"

#include <gtest/gtest.h>

#include <memory>

#include "ScopedPasswordGenerators.h"
#include "fixtures/ControlCentrePeer.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestKeys.h"
#include "kelo/services/CorranZephonPasswordGenerator.h"
#include "kelo/services/Ostrel2ZephonPasswordGenerator.h"
#include "vesk/Sha256.h"

namespace kelo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Reply = test::ControlCentrePeer::Reply;
using vesk::DevicePassword;
using vesk::zephon::ProductTypeId;

constexpr std::uint16_t STATUS = 0x52;
constexpr std::uint16_t SESSION = 0x51;
constexpr std::uint16_t LOGIN = 0x50;
constexpr std::uint16_t LOGOUT = 0x53;

// Must match the challenge bytes in the session reply scripted below, since digestFor hashes this
// copy.
const Bytes challenge = {0x10, 0x20, 0x30};

// A device that accepts any login: nobody logged in, session 9 with the
// challenge above, the login confirmed.
void scriptLoginOn(test::ControlCentrePeer& peer) {
    peer.answer(STATUS, Reply::response({0x01, 0x00, 0x00}));
    peer.answer(SESSION, Reply::response({0x01, 0x09, 0x03, 0x10, 0x20, 0x30}));
    peer.answer(LOGIN, Reply::response({0x09, 0x01, 0x00}));
}

class OperatorUserLoginAgentTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so keys_ and generators_ exist before the agent.
    // centre_ also exists before peer_ and agent_ are given it.
    OperatorUserLoginAgentTest()
        : generators_({QSharedPointer<ZephonPasswordGenerator>(new Ostrel2ZephonPasswordGenerator),
                       QSharedPointer<ZephonPasswordGenerator>(new CorranZephonPasswordGenerator)}),
          centre_(std::make_shared<vesk::zephon::ControlCentre>()),
          peer_(centre_),
          agent_(*centre_, 1, 10000) {}

    void scriptLogin() { scriptLoginOn(peer_); }

    std::function<void()> record(const char* what) {
        return [this, what] { outcomes_.push_back(what); };
    }

    // Returns false if no callback runs while the peer pumps, so tests ASSERT on it before reading
    // outcomes_.
    bool finish() {
        return peer_.runUntil([this] { return !outcomes_.empty(); });
    }

    // The digest the device expects for a password and this test's challenge.
    static Bytes digestFor(const Bytes& password) {
        // Hashes the challenge first and the password after it. The order has to follow what the
        // agent sends, or the comparison in the tests fails.
        vesk::Sha256 sha;
        sha.update(challenge.data(), challenge.size());
        sha.update(password.data(), password.size());
        const auto digest = sha.finish();
        return Bytes(digest.begin(), digest.end());
    }

    test::TestKeys keys_;
    test::ScopedPasswordGenerators generators_;
    std::shared_ptr<vesk::zephon::ControlCentre> centre_;
    test::ControlCentrePeer peer_;
    OperatorUserLoginAgent agent_;
    std::vector<std::string> outcomes_;
};

// Which password each part logs in with: the digest the device receives is
// made from that part's password.
TEST_F(OperatorUserLoginAgentTest, LogsInWithThePasswordOfThePart) {
    struct Case {
        const char* name;
        ProductTypeId productType;
        std::optional<std::uint8_t> model;
        DevicePassword password;
    };
    // A control pod uses its own password with or without a model. For the gateway, the model
    // picks the password: 2 or 4.
    const Case cases[] = {
        {"control pod", ProductTypeId::OSTREL_2_CONTROL_POD, std::nullopt, DevicePassword::OSTREL_2_CONTROL_POD},
        {"control pod with model", ProductTypeId::OSTREL_2_CONTROL_POD, std::uint8_t{2},
         DevicePassword::OSTREL_2_CONTROL_POD},
        {"bootloader", ProductTypeId::OSTREL_2_BOOTLOADER, std::nullopt, DevicePassword::OSTREL_2_BOOTLOADER},
        {"gateway model 2", ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, std::uint8_t{2},
         DevicePassword::CORRAN_MODEL_2},
        {"gateway model 4", ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, std::uint8_t{4},
         DevicePassword::CORRAN_MODEL_4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own centre, peer and agent, so the LOGIN count and the received
        // messages cover only that case.
        auto centre = std::make_shared<vesk::zephon::ControlCentre>();
        test::ControlCentrePeer peer(centre);
        OperatorUserLoginAgent agent(*centre, 1, 10000);
        scriptLoginOn(peer);
        int successes = 0;
        int failures = 0;
        const auto onSuccess = [&] { ++successes; };
        const auto onFailure = [&] { ++failures; };
        if (c.model) {
            agent.start(c.productType, *c.model, onSuccess, onFailure);
        } else {
            agent.start(c.productType, onSuccess, onFailure);
        }
        ASSERT_TRUE(peer.runUntil([&] { return successes + failures > 0; }));
        EXPECT_EQ(successes, 1);
        EXPECT_EQ(failures, 0);
        ASSERT_EQ(peer.count(LOGIN), 1);
        for (const auto& message : peer.received()) {
            if (message.commandId != LOGIN) continue;
            // Only the bytes from offset 6 of the LOGIN message onward are compared with the
            // digest; the first six are not checked here.
            EXPECT_EQ(Bytes(message.bytes.begin() + 6, message.bytes.end()),
                      digestFor(test::TestKeys::devicePassword(c.password)));
        }
    }
}

TEST_F(OperatorUserLoginAgentTest, RefusedLoginCallsOnFailure) {
    peer_.answer(STATUS, Reply::response({0x01, 0x00, 0x00}));
    peer_.answer(SESSION, Reply::response({0x01, 0x09, 0x03, 0x10, 0x20, 0x30}));
    peer_.answer(LOGIN, Reply::error(4));
    agent_.start(ProductTypeId::OSTREL_2_CONTROL_POD, record("success"), record("failure"));
    ASSERT_TRUE(finish());
    EXPECT_EQ(outcomes_, std::vector<std::string>{"failure"});
}

TEST_F(OperatorUserLoginAgentTest, PartWithoutPasswordFailsAtOnceAndSendsNothing) {
    struct Case {
        const char* name;
        ProductTypeId productType;
        std::optional<std::uint8_t> model;
        int noPasswordLines;
    };
    // A gateway with model 5 or with no model logs one line, and an unknown product logs two. Each
    // start fails before any pump.
    const Case cases[] = {
        {"gateway model 5", ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, std::uint8_t{5}, 1},
        {"gateway without model", ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, std::nullopt, 1},
        {"unknown product", ProductTypeId::FARRIN_AGRI_LCMD_BLUETOOTH, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        outcomes_.clear();
        test::LogCapture log;
        if (c.model) {
            agent_.start(c.productType, *c.model, record("success"), record("failure"));
        } else {
            agent_.start(c.productType, record("success"), record("failure"));
        }
        EXPECT_EQ(outcomes_, std::vector<std::string>{"failure"});
        EXPECT_EQ(log.count("No Password available!"), c.noPasswordLines);
    }
    // Pumping afterwards shows that none of the failed starts sent a request.
    for (int pass = 0; pass < 10; ++pass) peer_.pump();
    EXPECT_TRUE(peer_.received().empty());
}

TEST_F(OperatorUserLoginAgentTest, EmptyRegistryFailsEveryStart) {
    // While this empty set is in scope the agent finds no generator, and the start fails
    // synchronously.
    test::ScopedPasswordGenerators none({});
    agent_.start(ProductTypeId::OSTREL_2_CONTROL_POD, record("success"), record("failure"));
    EXPECT_EQ(outcomes_, std::vector<std::string>{"failure"});
}

TEST_F(OperatorUserLoginAgentTest, EmptyCallbacksThrowBeforeAnyLookup) {
    test::LogCapture log;
    // This product would otherwise log "No Password available!" twice. The empty log shows the
    // callbacks are checked first.
    EXPECT_THROW(agent_.start(ProductTypeId::FARRIN_AGRI_LCMD_BLUETOOTH, record("success"), {}),
                 std::invalid_argument);
    EXPECT_THROW(agent_.start(ProductTypeId::OSTREL_2_CONTROL_POD, 1, {}, record("failure")), std::invalid_argument);
    EXPECT_THROW(agent_.startLogout({}, record("failure")), std::invalid_argument);
    EXPECT_TRUE(log.texts().isEmpty());
    EXPECT_TRUE(outcomes_.empty());
}

TEST_F(OperatorUserLoginAgentTest, SecondStartReplacesTheFirstRunsCallbacks) {
    agent_.start(ProductTypeId::OSTREL_2_CONTROL_POD, record("first success"), record("first failure"));
    // Nothing is scripted yet, so the first start's request gets no answer before the second start
    // arrives.
    peer_.pump();
    scriptLogin();
    agent_.start(ProductTypeId::OSTREL_2_CONTROL_POD, record("second success"), record("second failure"));
    ASSERT_TRUE(finish());
    for (int pass = 0; pass < 10; ++pass) peer_.pump();
    // Only the second start's success is recorded; the first start's callbacks never run, even
    // after ten further passes.
    EXPECT_EQ(outcomes_, std::vector<std::string>{"second success"});
}

TEST_F(OperatorUserLoginAgentTest, LogoutOfTheOperator) {
    peer_.answer(LOGOUT, Reply::response({0x02, 0x00}));
    agent_.startLogout(record("success"), record("failure"));
    ASSERT_TRUE(finish());
    EXPECT_EQ(outcomes_, std::vector<std::string>{"success"});
    ASSERT_EQ(peer_.received().size(), 1u);
    // The logout is a single message, with LOGOUT as its third byte.
    EXPECT_EQ(peer_.received()[0].bytes, (Bytes{0x42, 0x00, 0x53, 0x02}));
}

TEST_F(OperatorUserLoginAgentTest, RefusedLogoutCallsOnFailure) {
    // An error reply to LOGOUT ends in the failure callback.
    peer_.answer(LOGOUT, Reply::error(8));
    agent_.startLogout(record("success"), record("failure"));
    ASSERT_TRUE(finish());
    EXPECT_EQ(outcomes_, std::vector<std::string>{"failure"});
}

}  // namespace
}  // namespace kelo
