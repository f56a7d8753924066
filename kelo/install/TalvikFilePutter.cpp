/*
 * Drives one installation run as a chain of steps on DeviceStepQueue. start opens the connection
 * and begins the login, and each asynchronous helper (login agent, file putter, reset requester,
 * relocator) gets callbacks from pushLater that only queue the next Step, which runStep then
 * dispatches. request_ holds the caller's paths and callbacks for the length of one run. fail and
 * succeed take the callback out, clear request_ and end the queue before calling back. The two
 * progress ramps are loops that pause between values and stop as soon as a pause reports false.
 */
#include "kelo/install/TalvikFilePutter.h"

#include <stdexcept>
#include <utility>

#include "kelo/install/ExchangeTimings.h"
#include "kelo/install/FilePutter.h"
#include "kelo/services/OperatorUserLoginAgent.h"
#include "kelo/services/SoftwareResetToApplicationRequester.h"
#include "vesk/quorvel/FileId.h"
#include "vesk/zephon/ControlCentre.h"

namespace kelo {

namespace {

// FilePutter settings, used for both images: chunk size, attempt count, and the first and resend
// time-outs in milliseconds.
constexpr std::uint16_t CHUNK_SIZE = 1024;
constexpr int FILE_PUT_ATTEMPTS = 3;
constexpr std::int64_t FILE_PUT_FIRST_TIMEOUT_MS = 1000;
constexpr std::int64_t FILE_PUT_RESEND_TIMEOUT_MS = 1000;

// Both bounds are inclusive. Ramp A reports 91 values at 388 ms each, about 35.3 s; ramp B reports
// 11 values at 100 ms, 1.1 s. They share the value 90.
constexpr int RESET_RAMP_FIRST = 0;
constexpr int RESET_RAMP_LAST = 90;
constexpr int RELOCATION_RAMP_FIRST = 90;
constexpr int RELOCATION_RAMP_LAST = 100;

}  // namespace

// Every helper and the step queue get the same ControlCentre. controlCentre_ must stay declared
// before loginAgent_, which dereferences it during construction.
TalvikFilePutter::TalvikFilePutter(vesk::zephon::ProductTypeId productType, std::uint8_t subType)
    : productType_(productType),
      subType_(subType),
      controlCentre_(std::make_shared<vesk::zephon::ControlCentre>()),
      loginAgent_(std::make_unique<OperatorUserLoginAgent>(*controlCentre_)),
      filePutter_(std::make_unique<FilePutter>(controlCentre_, CHUNK_SIZE, FILE_PUT_ATTEMPTS,
                                               FILE_PUT_FIRST_TIMEOUT_MS, FILE_PUT_RESEND_TIMEOUT_MS)),
      // the module restarts as soon as it takes the request, often before
      // it answers, so a time-out of the one send counts as done
      resetRequester_(std::make_unique<SoftwareResetToApplicationRequester>(
          controlCentre_, RESET_EXCHANGE.attempts, RESET_EXCHANGE.firstTimeoutMs, RESET_EXCHANGE.resendTimeoutMs)),
      steps_(controlCentre_, [this](Step step) { runStep(step); }, AttachedConnection::FailureLog::QUOTED) {}

// The step queue goes first and cancels a relocation under way: the
// relocator belongs to the caller and would call back into this object.
TalvikFilePutter::~TalvikFilePutter() = default;

void TalvikFilePutter::start(std::shared_ptr<IComponentRelocator> relocator, const QString& cpuAppPath,
                             const QString& cpuNetPath, const QString& serialNumber, const QString& location,
                             const std::function<void(const QString&)>& onDone,
                             const ProgressHandler& cpuAppProgress, const ProgressHandler& cpuNetProgress,
                             const ProgressHandler& finalProgress, const std::function<void()>& onFailure) {
    // Throws before any state is touched, so a run already under way is left as it was.
    if (!onDone || !cpuAppProgress || !cpuNetProgress || !finalProgress || !onFailure || !relocator) {
        throw std::invalid_argument("Handler functor can not be null");
    }
    // Only the new caller is failed; the running run's request_ and callbacks are untouched.
    if (steps_.isBusy()) {
        onFailure();
        return;
    }
    steps_.begin();
    steps_.setRelocator(std::move(relocator));
    location_ = location;
    // Must be filled before openConnection, because fail takes onFailure from request_.
    request_ = Request{cpuAppPath, cpuNetPath, serialNumber, onDone, cpuAppProgress, cpuNetProgress, finalProgress,
                       onFailure};
    if (!steps_.openConnection(location_)) {
        fail();
        return;
    }
    // Success queues the first put and failure queues FAIL. startTicks comes last, so nothing runs
    // before the run is fully set up.
    loginAgent_->start(productType_, subType_, steps_.pushLater(Step::PUT_CPUAPP), steps_.pushLater(Step::FAIL));
    steps_.startTicks();
}

// Every Step value has a case, so a new value added to the enum also needs a case here.
void TalvikFilePutter::runStep(Step step) {
    switch (step) {
    case Step::PUT_CPUAPP:
        putImage(request_.cpuAppPath, vesk::quorvel::FileId::TALVIK_CPUAPP_FIRMWARE, request_.cpuAppProgress,
                 Step::PUT_CPUNET);
        break;
    case Step::PUT_CPUNET:
        putImage(request_.cpuNetPath, vesk::quorvel::FileId::TALVIK_CPUNET_FIRMWARE, request_.cpuNetProgress,
                 Step::RESET_TO_APPLICATION);
        break;
    case Step::RESET_TO_APPLICATION:
        resetToApplication();
        break;
    case Step::RAMP_WHILE_RESTARTING:
        rampWhileRestarting();
        break;
    case Step::RELOCATE:
        relocate();
        break;
    case Step::RAMP_AFTER_RELOCATION:
        rampAfterRelocation();
        break;
    case Step::FAIL:
        fail();
        break;
    case Step::SUCCEED:
        succeed();
        break;
    }
}

void TalvikFilePutter::putImage(const QString& path, vesk::quorvel::FileId fileId, const ProgressHandler& progress,
                                Step next) {
    // an empty path skips the image, and its progress; the next step runs
    // in the same tick
    if (path.isEmpty()) {
        steps_.push(next);
        return;
    }
    // Completion, progress and failure of the put all go through the step queue. Success moves to
    // the step passed as next.
    filePutter_->start(steps_.pushLater(next), steps_.forThisRun(progress), steps_.pushLater(Step::FAIL), path,
                       fileId);
}

void TalvikFilePutter::resetToApplication() {
    // Success starts ramp A, which gives the restarting module time before the relocation.
    resetRequester_->start(steps_.pushLater(Step::RAMP_WHILE_RESTARTING), steps_.pushLater(Step::FAIL));
}

void TalvikFilePutter::rampWhileRestarting() {
    // the module restarts meanwhile
    if (ramp(RESET_RAMP_FIRST, RESET_RAMP_LAST, RESET_RAMP_STEP_MS)) steps_.push(Step::RELOCATE);
}

void TalvikFilePutter::relocate() {
    // The relocator makes its own connection; this one is let go first.
    steps_.relocate(
        location_, request_.serialNumber,
        [this](vesk::zephon::ProductTypeId, const QString& foundLocation) {
            // Stored before ramp B, so succeed reports where the relocator found the module. The
            // product type it reports is ignored.
            location_ = foundLocation;
            steps_.push(Step::RAMP_AFTER_RELOCATION);
        },
        Step::FAIL);
}

void TalvikFilePutter::rampAfterRelocation() {
    if (ramp(RELOCATION_RAMP_FIRST, RELOCATION_RAMP_LAST, RELOCATION_RAMP_STEP_MS)) steps_.push(Step::SUCCEED);
}

bool TalvikFilePutter::ramp(int first, int last, int pauseMs) {
    // A local copy, because fail or succeed can run during a pause and clear request_, which would
    // otherwise empty the handler in use.
    const ProgressHandler progress = request_.finalProgress;
    for (int value = first; value <= last; ++value) {
        progress(Progress(static_cast<unsigned char>(value)));
        // Returning false makes the caller queue nothing further.
        if (!steps_.pause(pauseMs)) return false;
    }
    return true;
}

// The caller is called last, after this run's state is cleared and the queue is ended, so nothing
// of the run is touched once the caller has control.
void TalvikFilePutter::fail() {
    const std::function<void()> onFailure = std::move(request_.onFailure);
    request_ = Request{};
    steps_.end();
    onFailure();
}

void TalvikFilePutter::succeed() {
    const std::function<void(const QString&)> onDone = std::move(request_.onDone);
    request_ = Request{};
    // Copied before end(), so the location handed to onDone is fixed before the queue is ended.
    const QString location = location_;
    steps_.end();
    onDone(location);
}

}  // namespace kelo
