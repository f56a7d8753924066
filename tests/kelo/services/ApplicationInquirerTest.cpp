/*
 * Tests the three application inquirers against a ControlCentrePeer that answers from scripted
 * replies instead of a device. A Bench holds one inquirer of the chosen Kind on a new control
 * centre, installs a standing reply for every command the chains send, and passes start, abort and
 * state on to the inquirer it holds. The take() overloads copy each inquirer's own record type
 * into one Outcome, so the cases can share their assertions. The tests cover the request order of
 * each chain and how it ends, the record fields, poll limits, rejected empty handlers, starting an
 * inquirer again, and aborts, including late answers of an aborted inquiry.
 */
#include "kelo/services/HcuBootloaderZephonApplicationInquirer.h"
#include "kelo/services/StatusReportingZephonApplicationInquirer.h"
#include "kelo/services/TalvikZephonApplicationInquirer.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "IdentificationTestSupport.h"
#include "ScopedPasswordGenerators.h"
#include "fixtures/ControlCentrePeer.h"
#include "fixtures/LogCapture.h"
#include "fixtures/ScopedTimeBase.h"
#include "fixtures/TestKeys.h"

namespace kelo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Peer = test::ControlCentrePeer;
using Reply = Peer::Reply;
using vesk::zephon::ProductTypeId;
using CommandIds = std::vector<std::uint16_t>;

// Command ids as the peer receives them; sent() compares against these values.
constexpr std::uint16_t SOFTWARE_VERSION = 3;
constexpr std::uint16_t SERIAL_NUMBER = 17;
constexpr std::uint16_t PRODUCT_TYPE = 20;
constexpr std::uint16_t HARDWARE_VERSION = 35;
constexpr std::uint16_t USER_VERIFICATION_CODE = 56;
constexpr std::uint16_t LOGIN = 80;
constexpr std::uint16_t LOGIN_SESSION = 81;
constexpr std::uint16_t LOGIN_STATUS = 82;
constexpr std::uint16_t PRODUCT_MODEL = 110;
constexpr std::uint16_t VALIDITY = 111;

// Validity answer: complete (1), valid flags (4), valid mask (4).
Bytes validity(std::uint8_t complete, std::uint32_t flags, std::uint32_t mask) {
    // The fields are big-endian after the one-byte complete flag. For example, validity(1, 5, 7)
    // gives {1, 0, 0, 0, 5, 0, 0, 0, 7}.
    return {complete,           std::uint8_t(flags >> 24), std::uint8_t(flags >> 16), std::uint8_t(flags >> 8),
            std::uint8_t(flags), std::uint8_t(mask >> 24),  std::uint8_t(mask >> 16),  std::uint8_t(mask >> 8),
            std::uint8_t(mask)};
}

// Serial number answer: 16 bytes, all `fill` but the last, which is `last`.
Bytes serialNumber(std::uint8_t fill, std::uint8_t last) {
    // serialNumber(0xA1, 0x01) is expected back in the record as "a1a1…a101", 32 hex digits.
    Bytes bytes(16, fill);
    bytes.back() = last;
    return bytes;
}

// What the inquirer under test reported, in a form common to all three.
struct Outcome {
    int successes = 0;
    int failures = 0;
    QString serialNumber;
    QString softwareVersion;
    int hardwareRevision = -1;
    unsigned userVerificationCode = 0;
    int productModel = -1;
    bool validityComplete = false;
    std::uint32_t validFlags = 0;
    std::uint32_t validMask = 0;
    int calls() const { return successes + failures; }
};

// Copies one record into an outcome; the inquirers' records differ in which
// fields they have.
void take(Outcome& outcome, const StatusReportingZephonApplicationInquirer::ApplicationDetails& details) {
    ++outcome.successes;
    outcome.serialNumber = details.serialNumber;
    outcome.softwareVersion = toString(details.softwareVersion);
    outcome.hardwareRevision = details.hardwareRevision;
    outcome.userVerificationCode = details.userVerificationCode.value();
    outcome.productModel = details.productModel;
    outcome.validityComplete = details.validityComplete;
    outcome.validFlags = details.validFlags;
    outcome.validMask = details.validMask;
}

// The bootloader record has no model or validity, so those fields keep their defaults.
void take(Outcome& outcome, const HcuBootloaderZephonApplicationInquirer::HcuBootloaderDetails& details) {
    ++outcome.successes;
    outcome.serialNumber = details.serialNumber;
    outcome.softwareVersion = toString(details.softwareVersion);
    outcome.hardwareRevision = details.hardwareRevision;
    outcome.userVerificationCode = details.userVerificationCode.value();
}

// The Talvik record has no verification code, so that field stays 0.
void take(Outcome& outcome, const TalvikZephonApplicationInquirer::ApplicationDetails& details) {
    ++outcome.successes;
    outcome.serialNumber = details.serialNumber;
    outcome.softwareVersion = toString(details.softwareVersion);
    outcome.hardwareRevision = details.hardwareRevision;
    outcome.productModel = details.productModel;
    outcome.validityComplete = details.validityComplete;
    outcome.validFlags = details.validFlags;
    outcome.validMask = details.validMask;
}

// The two callbacks of one start, recording into an outcome.
template <class Details>
std::function<void(const Details&)> success(Outcome& outcome) {
    // The callback holds outcome by reference, so the outcome must outlive the inquiry.
    return [&outcome](const Details& details) { take(outcome, details); };
}
inline std::function<void()> failure(Outcome& outcome) {
    return [&outcome] { ++outcome.failures; };
}

enum class Kind { APPLICATION_POD, BOOTLOADER_POD, TALVIK };

// One inquirer of any kind on a control centre whose far end answers as a
// device does, from standing replies that a test may override.
class Bench {
public:
    // centre_ is declared before peer_ and so is built first, before the peer attaches to it. Only
    // the member for the chosen kind is set. After that every command gets a standing reply, which
    // the cases may override.
    explicit Bench(Kind kind) : centre_(std::make_shared<vesk::zephon::ControlCentre>()), peer_(centre_), kind_(kind) {
        switch (kind) {
        case Kind::APPLICATION_POD: pod_ = std::make_unique<StatusReportingZephonApplicationInquirer>(centre_); break;
        case Kind::BOOTLOADER_POD: bootloader_ = std::make_unique<HcuBootloaderZephonApplicationInquirer>(centre_); break;
        case Kind::TALVIK: talvik_.emplace(centre_); break;
        }
        // These bytes appear in every record as software version "1.79.0".
        peer_.answerAlways(SOFTWARE_VERSION, Reply::response({1, 79, 0, 0xBE, 0xEF}));
        peer_.answerAlways(HARDWARE_VERSION, Reply::response({5}));
        // A big-endian 12345, the code the record test expects.
        peer_.answerAlways(USER_VERIFICATION_CODE, Reply::response({0x00, 0x00, 0x30, 0x39}));
        peer_.answerAlways(SERIAL_NUMBER, Reply::response(serialNumber(0xA1, 0x01)));
        peer_.answerAlways(PRODUCT_TYPE, Reply::response({0x00, productTypeByte(), 0x00, 0x00, 0x00, 0x00}));
        // Model 1 for the pod and 2 for Talvik; a model of 0 is the value the cases use for a
        // model not yet known.
        peer_.answerAlways(PRODUCT_MODEL, Reply::response({kind == Kind::TALVIK ? std::uint8_t{2} : std::uint8_t{1}}));
        peer_.answerAlways(LOGIN_STATUS, Reply::response({0x01, 0x00, 0x00}));
        peer_.answerAlways(LOGIN_SESSION, Reply::response({0x01, 0x09, 0x03, 0x10, 0x20, 0x30}));
        peer_.answerAlways(LOGIN, Reply::response({0x09, 0x01, 0x00}));
        // The standing validity answer is complete, with flags 5 and mask 7.
        peer_.answerAlways(VALIDITY, Reply::response(validity(1, 5, 7)));
    }

    // The pod and Talvik inquirers take a product type; the bootloader inquirer takes only the
    // callbacks.
    void start(Outcome& outcome) {
        switch (kind_) {
        case Kind::APPLICATION_POD:
            pod_->start(ProductTypeId::OSTREL_2_CONTROL_POD,
                        success<StatusReportingZephonApplicationInquirer::ApplicationDetails>(outcome),
                        failure(outcome));
            break;
        case Kind::BOOTLOADER_POD:
            bootloader_->start(success<HcuBootloaderZephonApplicationInquirer::HcuBootloaderDetails>(outcome),
                               failure(outcome));
            break;
        case Kind::TALVIK:
            talvik_->start(ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY,
                           success<TalvikZephonApplicationInquirer::ApplicationDetails>(outcome), failure(outcome));
            break;
        }
    }

    void abort() {
        switch (kind_) {
        case Kind::APPLICATION_POD: pod_->abort(); break;
        case Kind::BOOTLOADER_POD: bootloader_->abort(); break;
        case Kind::TALVIK: talvik_->abort(); break;
        }
    }

    InquiryProgress::State state() const {
        switch (kind_) {
        case Kind::APPLICATION_POD: return pod_->state();
        case Kind::BOOTLOADER_POD: return bootloader_->state();
        case Kind::TALVIK: return talvik_->state();
        }
        // Reached only if kind_ holds a value outside the three enumerators.
        return InquiryProgress::IDLE;
    }

    // Runs until the outcome has a call, then a few passes more to show that
    // nothing else follows.
    void runUntilDone(const Outcome& outcome) {
        // The extra passes after the first callback would reveal any further request or callback.
        EXPECT_TRUE(peer_.runUntil([&] { return outcome.calls() > 0; }));
        for (int pass = 0; pass < 5; ++pass) peer_.pump();
    }

    CommandIds sent() const {
        CommandIds ids;
        for (const auto& message : peer_.received()) ids.push_back(message.commandId);
        return ids;
    }

    Peer& peer() { return peer_; }

private:
    // Only the bootloader bench answers the product-type request with a different byte.
    std::uint8_t productTypeByte() const { return kind_ == Kind::BOOTLOADER_POD ? 0x97 : 0x98; }

    std::shared_ptr<vesk::zephon::ControlCentre> centre_;
    Peer peer_;
    Kind kind_;
    std::unique_ptr<StatusReportingZephonApplicationInquirer> pod_;
    std::unique_ptr<HcuBootloaderZephonApplicationInquirer> bootloader_;
    std::optional<TalvikZephonApplicationInquirer> talvik_;
};

class ApplicationInquirerTest : public ::testing::Test {
protected:
    ApplicationInquirerTest()
        : generators_(test::familyPasswordGenerators()) {}

    test::TestKeys keys_;
    // The family's password generators stay installed for every test, so the logins can find a
    // password.
    test::ScopedPasswordGenerators generators_;
    // Time-outs of 50 ms and polls 50 ms apart: the device answers within a
    // pump, so only the polls and the silent cases wait.
    test::ScopedTimeBase timeBase_{20};
};

// The three requests of every login run in these chains, in order.
const CommandIds LOGIN_RUN = {LOGIN_STATUS, LOGIN_SESSION, LOGIN};

CommandIds concat(std::initializer_list<CommandIds> parts) {
    CommandIds all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Which requests each chain sends, in order, and how it ends.
TEST_F(ApplicationInquirerTest, EachChainSendsItsRequestsInOrder) {
    struct Case {
        const char* name;
        Kind kind;
        std::function<void(Peer&)> script;
        CommandIds requests;
        bool succeeds;
    };
    // answer() replies once, before the standing reply. The first model poll gets 0 (not known),
    // so the model is asked twice. The first validity answer is incomplete, so the check is polled
    // twice before the standing complete answer.
    const auto modelKnownAtSecondPoll = [](Peer& peer) {
        peer.answer(PRODUCT_MODEL, Reply::response({0}));
        peer.answer(VALIDITY, Reply::response(validity(0, 0, 7)));
    };
    // Every login is refused with an error reply, so each chain ends right after its login run.
    const auto loginRefused = [](Peer& peer) { peer.answerAlways(LOGIN, Reply::error(4)); };
    const auto modelNeverKnown = [](Peer& peer) { peer.answerAlways(PRODUCT_MODEL, Reply::response({0})); };
    // A big-endian 100000, one more than the largest code the case names allow.
    const auto codeOutOfRange = [](Peer& peer) {
        peer.answerAlways(USER_VERIFICATION_CODE, Reply::response({0x00, 0x01, 0x86, 0xA0}));
    };
    // The pod and Talvik inquirers stop after five polls for an unknown model.
    const CommandIds fivePolls(5, PRODUCT_MODEL);
    const Case cases[] = {
        {"application pod", Kind::APPLICATION_POD, modelKnownAtSecondPoll,
         concat({{SOFTWARE_VERSION, HARDWARE_VERSION, USER_VERIFICATION_CODE, SERIAL_NUMBER, PRODUCT_MODEL,
                  PRODUCT_MODEL},
                 LOGIN_RUN,
                 {VALIDITY, VALIDITY}}),
         true},
        {"bootloader pod", Kind::BOOTLOADER_POD, [](Peer&) {},
         concat({{PRODUCT_TYPE}, LOGIN_RUN,
                 {SOFTWARE_VERSION, HARDWARE_VERSION, USER_VERIFICATION_CODE, SERIAL_NUMBER}}),
         true},
        {"talvik", Kind::TALVIK, modelKnownAtSecondPoll,
         concat({{SOFTWARE_VERSION, HARDWARE_VERSION, SERIAL_NUMBER, PRODUCT_MODEL, PRODUCT_MODEL},
                 LOGIN_RUN,
                 {VALIDITY, VALIDITY}}),
         true},
        // a refused login ends the chain: no validity request, and for the
        // bootloader no value at all
        {"application pod, login refused", Kind::APPLICATION_POD, loginRefused,
         concat({{SOFTWARE_VERSION, HARDWARE_VERSION, USER_VERIFICATION_CODE, SERIAL_NUMBER, PRODUCT_MODEL},
                 LOGIN_RUN}),
         false},
        {"bootloader pod, login refused", Kind::BOOTLOADER_POD, loginRefused, concat({{PRODUCT_TYPE}, LOGIN_RUN}),
         false},
        {"talvik, login refused", Kind::TALVIK, loginRefused,
         concat({{SOFTWARE_VERSION, HARDWARE_VERSION, SERIAL_NUMBER, PRODUCT_MODEL}, LOGIN_RUN}), false},
        // a model that never becomes known: no login is tried
        {"application pod, model never known", Kind::APPLICATION_POD, modelNeverKnown,
         concat({{SOFTWARE_VERSION, HARDWARE_VERSION, USER_VERIFICATION_CODE, SERIAL_NUMBER}, fivePolls}), false},
        {"talvik, model never known", Kind::TALVIK, modelNeverKnown,
         concat({{SOFTWARE_VERSION, HARDWARE_VERSION, SERIAL_NUMBER}, fivePolls}), false},
        // a code the device cannot show ends the inquiry at that step
        {"application pod, code above 99999", Kind::APPLICATION_POD, codeOutOfRange,
         {SOFTWARE_VERSION, HARDWARE_VERSION, USER_VERIFICATION_CODE}, false},
        {"bootloader pod, code above 99999", Kind::BOOTLOADER_POD, codeOutOfRange,
         concat({{PRODUCT_TYPE}, LOGIN_RUN, {SOFTWARE_VERSION, HARDWARE_VERSION, USER_VERIFICATION_CODE}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench(c.kind);
        // The script overrides the standing replies before the inquiry starts.
        c.script(bench.peer());
        Outcome outcome;
        bench.start(outcome);
        bench.runUntilDone(outcome);
        EXPECT_EQ(bench.sent(), c.requests);
        EXPECT_EQ(outcome.successes, c.succeeds ? 1 : 0);
        EXPECT_EQ(outcome.failures, c.succeeds ? 0 : 1);
        // Once its inquiry has ended, Talvik is idle again, while the pod inquirers stay ENDED.
        const auto ended = c.kind == Kind::TALVIK ? InquiryProgress::IDLE : InquiryProgress::ENDED;
        EXPECT_EQ(bench.state(), ended);
    }
}

TEST_F(ApplicationInquirerTest, RecordsHoldWhatTheDeviceReported) {
    struct Case {
        const char* name;
        Kind kind;
        unsigned code;
        int model;
        bool hasValidity;
    };
    const Case cases[] = {
        {"application pod", Kind::APPLICATION_POD, 12345, 1, true},
        {"bootloader pod", Kind::BOOTLOADER_POD, 12345, -1, false},
        {"talvik", Kind::TALVIK, 0, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench(c.kind);
        Outcome outcome;
        bench.start(outcome);
        bench.runUntilDone(outcome);
        ASSERT_EQ(outcome.successes, 1);
        EXPECT_EQ(outcome.serialNumber, "a1a1a1a1a1a1a1a1a1a1a1a1a1a1a101");
        EXPECT_EQ(outcome.softwareVersion, "1.79.0");
        EXPECT_EQ(outcome.hardwareRevision, 5);
        EXPECT_EQ(outcome.userVerificationCode, c.code);
        EXPECT_EQ(outcome.productModel, c.model);
        EXPECT_EQ(outcome.validityComplete, c.hasValidity);
        EXPECT_EQ(outcome.validFlags, c.hasValidity ? 5u : 0u);
        EXPECT_EQ(outcome.validMask, c.hasValidity ? 7u : 0u);
    }
}

// A check that is still running after the last poll is no failure: the
// record says it is incomplete and carries what the device last reported.
TEST_F(ApplicationInquirerTest, IncompleteValidityAtTheLimitSucceedsMarkedIncomplete) {
    struct Case {
        const char* name;
        Kind kind;
        int polls;
    };
    const Case cases[] = {
        {"application pod", Kind::APPLICATION_POD, 5},
        {"talvik", Kind::TALVIK, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench(c.kind);
        bench.peer().answerAlways(VALIDITY, Reply::response(validity(0, 0, 3)));
        Outcome outcome;
        bench.start(outcome);
        bench.runUntilDone(outcome);
        EXPECT_EQ(outcome.successes, 1);
        EXPECT_FALSE(outcome.validityComplete);
        EXPECT_EQ(outcome.validFlags, 0u);
        EXPECT_EQ(outcome.validMask, 3u);
        EXPECT_EQ(bench.peer().count(VALIDITY), c.polls);
    }
}

// Passes only if start throws std::invalid_argument with exactly this message; returning normally
// or any other exception type fails the test.
void expectNullHandlers(const std::function<void()>& start) {
    try {
        start();
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Handler functors can not be null");
    }
}

TEST_F(ApplicationInquirerTest, EmptyCallbacksThrowAndSendNothing) {
    using PodDetails = StatusReportingZephonApplicationInquirer::ApplicationDetails;
    using BootloaderDetails = HcuBootloaderZephonApplicationInquirer::HcuBootloaderDetails;
    using TalvikDetails = TalvikZephonApplicationInquirer::ApplicationDetails;
    auto centre = std::make_shared<vesk::zephon::ControlCentre>();
    Peer peer(centre);
    StatusReportingZephonApplicationInquirer pod(centre);
    HcuBootloaderZephonApplicationInquirer bootloader(centre);
    TalvikZephonApplicationInquirer talvik(centre);
    Outcome outcome;
    const auto pt = ProductTypeId::OSTREL_2_CONTROL_POD;
    expectNullHandlers([&] { pod.start(pt, {}, failure(outcome)); });
    expectNullHandlers([&] { pod.start(pt, success<PodDetails>(outcome), {}); });
    expectNullHandlers([&] { bootloader.start({}, failure(outcome)); });
    expectNullHandlers([&] { bootloader.start(success<BootloaderDetails>(outcome), {}); });
    expectNullHandlers([&] { talvik.start(pt, {}, failure(outcome)); });
    expectNullHandlers([&] { talvik.start(pt, success<TalvikDetails>(outcome), {}); });
    EXPECT_EQ(pod.state(), InquiryProgress::IDLE);
    EXPECT_EQ(bootloader.state(), InquiryProgress::IDLE);
    EXPECT_EQ(talvik.state(), InquiryProgress::IDLE);
    // pump() returning 0 shows that the rejected starts left nothing for the peer to handle.
    EXPECT_EQ(peer.pump(), 0);
    EXPECT_EQ(outcome.calls(), 0);

    // a later start with both callbacks is accepted
    pod.start(pt, success<PodDetails>(outcome), failure(outcome));
    EXPECT_EQ(pod.state(), InquiryProgress::RUNNING);
}

// The control-pod inquirers serve one inquiry: a start while it runs, or
// after it ended, is refused at once and leaves the running one alone.
TEST_F(ApplicationInquirerTest, PodInquirerRefusesASecondStart) {
    // Both control-pod inquirers are run through the same sequence of a start while busy, a normal
    // end, and a start after the end.
    for (const Kind kind : {Kind::APPLICATION_POD, Kind::BOOTLOADER_POD}) {
        SCOPED_TRACE(kind == Kind::APPLICATION_POD ? "application pod" : "bootloader pod");
        Bench bench(kind);
        Outcome first;
        bench.start(first);

        // Capturing begins after the first start, so the log holds only the refusals.
        test::LogCapture log;
        Outcome whileRunning;
        bench.start(whileRunning);
        EXPECT_EQ(whileRunning.failures, 1);
        EXPECT_EQ(log.texts(), QStringList{"Attempt to start inquiring whilst busy."});

        bench.runUntilDone(first);
        EXPECT_EQ(first.successes, 1);
        EXPECT_EQ(first.failures, 0);

        const auto requestsBefore = bench.sent().size();
        Outcome afterEnd;
        bench.start(afterEnd);
        EXPECT_EQ(afterEnd.failures, 1);
        EXPECT_EQ(afterEnd.successes, 0);
        // A start after the end is refused with the same "busy" line, and no request goes out for
        // it.
        EXPECT_EQ(log.count("Attempt to start inquiring whilst busy."), 2);
        for (int pass = 0; pass < 5; ++pass) bench.peer().pump();
        EXPECT_EQ(bench.sent().size(), requestsBefore);
        // The refused start got its one failure and no later call.
        EXPECT_EQ(whileRunning.calls(), 1);
    }
}

// Unlike the pod inquirers, the Talvik inquirer refuses a start only while it runs. After the end
// it accepts a new one and builds a fresh record.
TEST_F(ApplicationInquirerTest, TalvikInquirerIsUsedAgainWithAClearedRecord) {
    Bench bench(Kind::TALVIK);
    Outcome first;
    bench.start(first);
    Outcome whileRunning;
    bench.start(whileRunning);
    EXPECT_EQ(whileRunning.failures, 1);
    bench.runUntilDone(first);
    ASSERT_EQ(first.successes, 1);

    // the second module is still checking its components
    bench.peer().answerAlways(SERIAL_NUMBER, Reply::response(serialNumber(0xB2, 0x02)));
    // The incomplete answer with flags 1 proves that the second record does not reuse the first
    // one's complete validity.
    bench.peer().answerAlways(VALIDITY, Reply::response(validity(0, 1, 3)));
    Outcome second;
    bench.start(second);
    bench.runUntilDone(second);
    EXPECT_EQ(second.successes, 1);
    EXPECT_EQ(second.serialNumber, "b2b2b2b2b2b2b2b2b2b2b2b2b2b2b202");
    EXPECT_FALSE(second.validityComplete);
    EXPECT_EQ(second.validFlags, 1u);
    EXPECT_EQ(first.calls(), 1);
}

// Abort calls neither callback; the control-pod inquirers then refuse every
// start, the Talvik inquirer is idle.
TEST_F(ApplicationInquirerTest, AbortWhileAGetterRunsCallsNoCallback) {
    struct Case {
        const char* name;
        Kind kind;
        InquiryProgress::State after;
    };
    const Case cases[] = {
        {"application pod", Kind::APPLICATION_POD, InquiryProgress::ENDED},
        {"bootloader pod", Kind::BOOTLOADER_POD, InquiryProgress::ENDED},
        {"talvik", Kind::TALVIK, InquiryProgress::IDLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench(c.kind);
        // Silence on the serial number holds the inquiry inside that getter while it is aborted.
        bench.peer().answerAlways(SERIAL_NUMBER, Reply::silence());
        Outcome outcome;
        bench.start(outcome);
        ASSERT_TRUE(bench.peer().runUntil([&] { return bench.peer().count(SERIAL_NUMBER) > 0; }));
        bench.abort();
        // The standing answer is restored so that a resend after the abort would be answered; none
        // of these answers may reach a callback.
        bench.peer().answerAlways(SERIAL_NUMBER, Reply::response(serialNumber(0xA1, 0x01)));
        for (int pass = 0; pass < 20; ++pass) bench.peer().pump();
        EXPECT_EQ(outcome.calls(), 0);
        EXPECT_EQ(bench.state(), c.after);
    }
}

// A login still under way at the abort runs on; the request after it still
// goes out, and its answer is dropped.
TEST_F(ApplicationInquirerTest, AbortDuringTheLoginDropsTheNextValue) {
    Bench bench(Kind::APPLICATION_POD);
    // The login is answered late, so it is still under way when the inquiry is aborted.
    bench.peer().answer(LOGIN, Reply::response({0x09, 0x01, 0x00}).late(3));
    Outcome outcome;
    bench.start(outcome);
    ASSERT_TRUE(bench.peer().runUntil([&] { return bench.peer().count(LOGIN) > 0; }));
    bench.abort();
    ASSERT_TRUE(bench.peer().runUntil([&] { return bench.peer().count(VALIDITY) > 0; }));
    for (int pass = 0; pass < 5; ++pass) bench.peer().pump();
    EXPECT_EQ(outcome.calls(), 0);
    // The validity request still goes out once, but its answer calls neither callback.
    EXPECT_EQ(bench.peer().count(VALIDITY), 1);
}

// A login of an aborted inquiry that succeeds while the next inquiry of the
// same Talvik inquirer runs must not complete that inquiry's chain: neither
// the old callbacks nor a mixed record may appear.
TEST_F(ApplicationInquirerTest, LateLoginOfAnAbortedInquiryDoesNotCompleteTheNextOne) {
    Bench bench(Kind::TALVIK);
    Peer& peer = bench.peer();
    // the first inquiry's login waits for a resend of its status request
    peer.answer(LOGIN_STATUS, Reply::silence());
    Outcome first;
    bench.start(first);
    ASSERT_TRUE(peer.runUntil([&] { return peer.count(LOGIN_STATUS) == 1; }));
    bench.abort();

    // the second inquiry waits at its serial number while the first login
    // completes
    peer.answerAlways(SOFTWARE_VERSION, Reply::response({2, 0, 1, 0, 0}));
    // The second inquiry stays at its serial number until the answer is restored, while the first
    // inquiry's login completes.
    peer.answerAlways(SERIAL_NUMBER, Reply::silence());
    Outcome second;
    bench.start(second);
    ASSERT_TRUE(peer.runUntil([&] { return peer.count(LOGIN) == 1; }));
    ASSERT_TRUE(peer.runUntil([&] { return peer.count(SERIAL_NUMBER) >= 5; }));
    EXPECT_EQ(first.calls(), 0);
    EXPECT_EQ(second.calls(), 0);
    // No validity request yet shows that the first inquiry's late login did not continue into the
    // second inquiry's chain.
    EXPECT_EQ(peer.count(VALIDITY), 0);

    peer.answerAlways(SERIAL_NUMBER, Reply::response(serialNumber(0xC3, 0x03)));
    bench.runUntilDone(second);
    EXPECT_EQ(first.calls(), 0);
    EXPECT_EQ(second.successes, 1);
    EXPECT_EQ(second.failures, 0);
    // The software version comes from the second inquiry's own answer, so the record is not mixed
    // with the first inquiry's values.
    EXPECT_EQ(second.softwareVersion, "2.0.1");
    EXPECT_EQ(second.serialNumber, "c3c3c3c3c3c3c3c3c3c3c3c3c3c3c303");
    EXPECT_EQ(peer.count(VALIDITY), 1);
}

}  // namespace
}  // namespace kelo
