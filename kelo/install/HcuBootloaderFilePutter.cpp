/*
 * Drives the put of a list of image files into a control pod as a chain of queued steps that the
 * step queue hands back to runStep one at a time. start checks the callbacks, sums the file sizes,
 * connects and asks the pod's product type, which picks the route. In the bootloader, each file's
 * put offset is checked in order: all zero leads straight to the puts, and any other offset leads
 * to a reset into the bootloader first. In the application, the pod is logged into and then reset
 * into the bootloader. After a reset the pod is found again, logged into and given the files, and
 * is then optionally reset into its application and found there. files_, pendingOffsetChecks_, the
 * byte counters, location_ and request_ are shared by every step, and finish clears them before
 * exactly one of the request's callbacks runs.
 */
#include "kelo/install/HcuBootloaderFilePutter.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "kelo/install/ExchangeTimings.h"

namespace kelo {

namespace {

// The offset getter makes up to 10 attempts and waits 1000 ms on both its first send and every
// resend.
constexpr int OFFSET_ATTEMPTS = 10;
constexpr std::int64_t OFFSET_TIMEOUT_MS = 1000;
// A file put makes up to 3 attempts. Its first time-out comes from the constructor, and each
// resend waits 250 ms.
constexpr int FILE_PUT_ATTEMPTS = 3;
constexpr std::int64_t FILE_PUT_RETRY_TIMEOUT_MS = 250;

// The size of a file now; a file that cannot be read counts 0.
std::uint32_t sizeOf(const QString& path) {
    const qint64 size = QFileInfo(path).size();
    // A negative size counts as 0, and a file over the 32-bit range counts as 4294967295 bytes.
    return static_cast<std::uint32_t>(std::clamp<qint64>(size, 0, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

// Every service shares the one ControlCentre, so controlCentre_ must stay declared ahead of them
// in the header: members are built in declaration order. steps_ turns every queued Step into a
// call of runStep.
HcuBootloaderFilePutter::HcuBootloaderFilePutter(std::uint16_t bootloaderProductType,
                                                 std::uint16_t applicationProductType,
                                                 std::int64_t firstPacketTimeoutMs)
    : bootloaderProductType_(bootloaderProductType),
      applicationProductType_(applicationProductType),
      controlCentre_(std::make_shared<vesk::zephon::ControlCentre>()),
      steps_(controlCentre_, [this](Step step) { runStep(step); }, AttachedConnection::FailureLog::PLAIN),
      loginAgent_(*controlCentre_),
      offsetGetter_(controlCentre_, OFFSET_ATTEMPTS, OFFSET_TIMEOUT_MS, OFFSET_TIMEOUT_MS),
      filePutter_(controlCentre_, FilePutter::CHUNK_SIZE, FILE_PUT_ATTEMPTS, firstPacketTimeoutMs,
                  FILE_PUT_RETRY_TIMEOUT_MS),
      productTypeGetter_(controlCentre_),
      resetToBootloaderRequester_(controlCentre_, RESET_EXCHANGE.attempts, RESET_EXCHANGE.firstTimeoutMs,
                                  RESET_EXCHANGE.resendTimeoutMs),
      resetToApplicationRequester_(controlCentre_, RESET_EXCHANGE.attempts, RESET_EXCHANGE.firstTimeoutMs,
                                   RESET_EXCHANGE.resendTimeoutMs) {}

// Ends the queue without calling the request's onDone or onFailure.
HcuBootloaderFilePutter::~HcuBootloaderFilePutter() { stop(); }

void HcuBootloaderFilePutter::start(std::shared_ptr<IComponentRelocator>&& relocator, Files files,
                                    const QString& relocationKey, const QString& location,
                                    const std::function<void(const QString&)>& onDone,
                                    const std::function<void(Percent)>& onProgress,
                                    const std::function<void()>& onFailure, bool resetToApplication) {
    // Throws before any state changes, so a running put is left untouched.
    if (!onDone || !onProgress || !onFailure) throw std::invalid_argument("Handler functor can not be null");
    if (isBusy()) {
        onFailure();
        return;
    }
    // The queue's run begins before any service is started with callbacks from steps_.
    steps_.begin();
    location_ = location;
    steps_.setRelocator(std::move(relocator));
    files_ = std::move(files);
    // Every file id is queued for an offset check in list order. Files of 300 and 700 bytes give
    // totalBytes_ 1000. An empty list passes the zero-byte guard below and goes straight to the
    // reset into the application, or to success.
    pendingOffsetChecks_.clear();
    totalBytes_ = 0;
    for (const auto& [fileId, path] : files_) {
        pendingOffsetChecks_.push_back(fileId);
        totalBytes_ += sizeOf(path);
    }
    // Kept so that finish can still call this run's callbacks after every step in between.
    request_ = Request{relocationKey, location, resetToApplication, onDone, onProgress, onFailure};

    // The overall percent is a share of all bytes; files that hold none give
    // nothing to share out, and a pod given only such files would be sent
    // empty images.
    if (!files_.empty() && totalBytes_ == 0) {
        qDebug("totalBytesOfAllFilesToBeSent cannot be zero ");
        finish(false);
        return;
    }
    // These early failures call onFailure before start returns.
    if (!connectToDetector(location)) {
        finish(false);
        return;
    }
    // A bootloader product type leads to logging in there, an application product type leads to
    // logging in and resetting, and any other type fails. If the getter itself fails, the step is
    // FAIL.
    productTypeGetter_.start(steps_.pushByProductType(bootloaderProductType_, Step::LOG_IN_FOUND_IN_BOOTLOADER,
                                                      applicationProductType_, Step::LOG_IN_FOUND_IN_APPLICATION,
                                                      Step::FAIL),
                             steps_.pushLater(Step::FAIL));
    // Ticks begin only once the first exchange has been queued.
    steps_.startTicks();
}

void HcuBootloaderFilePutter::runStep(Step step) {
    switch (step) {
    case Step::LOG_IN_FOUND_IN_BOOTLOADER:
        logIn(vesk::zephon::ProductTypeId{bootloaderProductType_}, Step::CHECK_NEXT_OFFSET);
        break;
    case Step::LOG_IN_FOUND_IN_APPLICATION:
        logIn(vesk::zephon::ProductTypeId{applicationProductType_}, Step::RESET_TO_BOOTLOADER);
        break;
    case Step::CHECK_NEXT_OFFSET:
        checkNextOffset();
        break;
    case Step::RESET_TO_BOOTLOADER:
        resetToBootloader();
        break;
    case Step::RELOCATE_IN_BOOTLOADER:
        relocateInBootloader();
        break;
    case Step::RELOCATE_IN_APPLICATION:
        relocateInApplication();
        break;
    case Step::LOG_IN_AFTER_RELOCATION:
        logInAfterRelocation();
        break;
    case Step::PUT_NEXT_FILE:
        putNextFile();
        break;
    case Step::RESET_TO_APPLICATION:
        resetToApplication();
        break;
    case Step::FAIL:
        finish(false);
        break;
    case Step::SUCCEED:
        finish(true);
        break;
    }
}

// A successful login queues next; a failed one queues FAIL.
void HcuBootloaderFilePutter::logIn(vesk::zephon::ProductTypeId productType, Step next) {
    loginAgent_.start(productType, steps_.pushLater(next), steps_.pushLater(Step::FAIL));
}

// Relocation has just stored the pod's new location in location_, so the connection is opened
// there.
void HcuBootloaderFilePutter::logInAfterRelocation() {
    if (!connectToDetector(location_)) {
        finish(false);
        return;
    }
    logIn(vesk::zephon::ProductTypeId{bootloaderProductType_}, Step::PUT_NEXT_FILE);
}

// Checks one file at a time. With offsets 0 and then 512, the first answer queues the next check
// and the second queues the reset. Files after the first nonzero offset are never checked, because
// the reset route goes straight to the puts.
void HcuBootloaderFilePutter::checkNextOffset() {
    if (pendingOffsetChecks_.empty()) {
        steps_.push(Step::PUT_NEXT_FILE);
        return;
    }
    const vesk::quorvel::FileId fileId = pendingOffsetChecks_.front();
    pendingOffsetChecks_.pop_front();
    offsetGetter_.start(steps_.forThisRun([this](const unsigned int& offset) {
                            // a file begun before needs the pod reset so that it starts afresh
                            steps_.push(offset == 0 ? Step::CHECK_NEXT_OFFSET : Step::RESET_TO_BOOTLOADER);
                        }),
                        steps_.pushLater(Step::FAIL), fileId);
}

// A successful reset leads to finding the pod again in its bootloader.
void HcuBootloaderFilePutter::resetToBootloader() {
    resetToBootloaderRequester_.start(steps_.pushLater(Step::RELOCATE_IN_BOOTLOADER),
                                      steps_.pushLater(Step::FAIL));
}

void HcuBootloaderFilePutter::relocateInBootloader() {
    // The search starts from the location start was given, not from location_, with the relocation
    // key unchanged.
    steps_.relocate(
        request_.startLocation, request_.relocationKey,
        [this](vesk::zephon::ProductTypeId productType, const QString& location) {
            // A pod that ignored the reset still runs its application; it
            // takes neither the bootloader's login nor the image.
            if (static_cast<std::uint16_t>(productType) != bootloaderProductType_) {
                logInvalidProductType(productType);
                steps_.push(Step::FAIL);
                return;
            }
            location_ = location;
            steps_.push(Step::LOG_IN_AFTER_RELOCATION);
        },
        Step::FAIL);
}

// Runs only after the reset into the application that follows the last file.
void HcuBootloaderFilePutter::relocateInApplication() {
    steps_.relocate(
        request_.startLocation, request_.relocationKey,
        [this](vesk::zephon::ProductTypeId productType, const QString& location) {
            const auto type = static_cast<std::uint16_t>(productType);
            // A pod still in its bootloader fails here without logging its type.
            if (type == bootloaderProductType_) {
                steps_.push(Step::FAIL);
                return;
            }
            if (type != applicationProductType_) {
                logInvalidProductType(productType);
                steps_.push(Step::FAIL);
                return;
            }
            // location_ is stored before SUCCEED so that finish hands this new location to onDone.
            location_ = location;
            steps_.push(Step::SUCCEED);
        },
        Step::FAIL);
}

void HcuBootloaderFilePutter::putNextFile() {
    if (files_.empty()) {
        steps_.push(request_.resetToApplication ? Step::RESET_TO_APPLICATION : Step::SUCCEED);
        return;
    }
    // The pair is copied, because popping the list destroys the original. Structured bindings
    // cannot be captured by name, hence the init-captures of path below.
    const auto [fileId, path] = files_.front();
    files_.pop_front();
    filePutter_.start(steps_.forThisRun([this, path = path] {
                          // The size is read again from disk once the pod has confirmed the whole
                          // file.
                          completedBytes_ += sizeOf(path);
                          steps_.push(Step::PUT_NEXT_FILE);
                      }),
                      steps_.forThisRun([this, path = path](Percent percent) { reportProgress(percent, path); }),
                      steps_.pushLater(Step::FAIL), path, fileId);
}

void HcuBootloaderFilePutter::resetToApplication() {
    // The relocation step is queued only after the queue's reset wait, not straight after the
    // reset's reply.
    resetToApplicationRequester_.start(steps_.pushAfterResetWait(Step::RELOCATE_IN_APPLICATION),
                                       steps_.pushLater(Step::FAIL));
}

void HcuBootloaderFilePutter::reportProgress(Percent filePercent, const QString& path) {
    if (totalBytes_ == 0) return;  // refused at the start; no share to report
    // With totalBytes_ 1000, a finished 300-byte file and a 700-byte file at 50 %: sent = 0.5 ×
    // 700 + 300 = 650, which gives 65 %. The fraction is truncated, and the result is capped at
    // 100 in case a file grew after start summed it.
    const double sent = filePercent.value() / 100.0 * sizeOf(path) + completedBytes_;
    bytesSent_ = static_cast<std::uint32_t>(std::clamp(sent, 0.0, double(std::numeric_limits<std::uint32_t>::max())));
    const double percent = static_cast<double>(bytesSent_) / totalBytes_ * 100.0;
    request_.onProgress(Percent(static_cast<unsigned char>(std::min(percent, 100.0))));
}

bool HcuBootloaderFilePutter::connectToDetector(const QString& location) {
    // location_ is set even when the connection cannot be opened.
    location_ = location;
    return steps_.openConnection(location);
}

void HcuBootloaderFilePutter::stop() {
    steps_.end();
    bytesSent_ = 0;
    completedBytes_ = 0;
    totalBytes_ = 0;
}

// The request is moved out and replaced, and the queue is stopped, before any callback runs. A
// callback that calls start again therefore finds the putter idle, and its new request is not
// overwritten. location_ is copied first so that onDone gets this run's location.
void HcuBootloaderFilePutter::finish(bool success) {
    const Request request = std::move(request_);
    request_ = Request{};
    const QString location = location_;
    stop();
    if (success) {
        request.onDone(location);
        return;
    }
    request.onFailure();
}

}  // namespace kelo
