#include "kelo/install/TalvikFilePutter.h"

#include <QDebug>

#include <stdexcept>
#include <utility>

#include "kelo/core/TimeBase.h"
#include "kelo/device/ZephonConnection.h"
#include "kelo/install/EventLoopWait.h"
#include "kelo/install/FilePutter.h"
#include "kelo/services/OperatorUserLoginAgent.h"
#include "kelo/services/SoftwareResetToApplicationRequester.h"
#include "vesk/quorvel/FileId.h"
#include "vesk/zephon/ControlCentre.h"

namespace kelo {

namespace {

constexpr std::uint16_t CHUNK_SIZE = 1024;
constexpr int FILE_PUT_ATTEMPTS = 3;
constexpr std::int64_t FILE_PUT_FIRST_TIMEOUT_MS = 1000;
constexpr std::int64_t FILE_PUT_RESEND_TIMEOUT_MS = 1000;
// The module restarts as soon as it takes the request, often before it
// answers, so the request is sent once; a time-out counts as done.
constexpr int RESET_ATTEMPTS = 1;
constexpr std::int64_t RESET_TIMEOUT_MS = 1000;

constexpr int RESET_RAMP_FIRST = 0;
constexpr int RESET_RAMP_LAST = 90;
constexpr int RELOCATION_RAMP_FIRST = 90;
constexpr int RELOCATION_RAMP_LAST = 100;

// Reports first..last, one value per pause, and keeps the event loop running
// during each pause.
void ramp(const TalvikFilePutter::ProgressHandler& progress, int first, int last, int pauseMs) {
    for (int value = first; value <= last; ++value) {
        progress(TalvikFilePutter::Progress(static_cast<unsigned char>(value)));
        waitProcessingEvents(pauseMs);
    }
}

}  // namespace

// What one start was given; the step processor holds it until the run ends.
struct TalvikFilePutter::Run {
    QString cpuAppPath;
    QString cpuNetPath;
    QString serialNumber;
    std::function<void(const QString&)> onDone;
    ProgressHandler cpuAppProgress;
    ProgressHandler cpuNetProgress;
    ProgressHandler finalProgress;
    std::function<void()> onFailure;
};

TalvikFilePutter::TalvikFilePutter(vesk::zephon::ProductTypeId productType, std::uint8_t subType)
    : productType_(productType),
      subType_(subType),
      controlCentre_(std::make_shared<vesk::zephon::ControlCentre>()),
      loginAgent_(std::make_unique<OperatorUserLoginAgent>(*controlCentre_)),
      filePutter_(std::make_unique<FilePutter>(controlCentre_, CHUNK_SIZE, FILE_PUT_ATTEMPTS,
                                               FILE_PUT_FIRST_TIMEOUT_MS, FILE_PUT_RESEND_TIMEOUT_MS)),
      resetRequester_(std::make_unique<SoftwareResetToApplicationRequester>(controlCentre_, RESET_ATTEMPTS,
                                                                             RESET_TIMEOUT_MS, RESET_TIMEOUT_MS)) {}

TalvikFilePutter::~TalvikFilePutter() {
    // The relocator belongs to the caller and would call back into this object.
    if (state_ == RELOCATING && relocator_) relocator_->cancel();
    stepTimer_.stop();
    QObject::disconnect(&stepTimer_, &QTimer::timeout, nullptr, nullptr);
    releaseConnection();
}

void TalvikFilePutter::start(std::shared_ptr<IComponentRelocator> relocator, const QString& cpuAppPath,
                             const QString& cpuNetPath, const QString& serialNumber, const QString& location,
                             const std::function<void(const QString&)>& onDone,
                             const ProgressHandler& cpuAppProgress, const ProgressHandler& cpuNetProgress,
                             const ProgressHandler& finalProgress, const std::function<void()>& onFailure) {
    if (!onDone || !cpuAppProgress || !cpuNetProgress || !finalProgress || !onFailure || !relocator) {
        throw std::invalid_argument("Handler functor can not be null");
    }
    if (state_ != IDLE) {
        onFailure();
        return;
    }

    location_ = location;
    relocator_ = std::move(relocator);
    steps_.clear();
    const auto run = std::make_shared<const Run>(Run{cpuAppPath, cpuNetPath, serialNumber, onDone, cpuAppProgress,
                                                     cpuNetProgress, finalProgress, onFailure});
    QObject::connect(
        &stepTimer_, &QTimer::timeout, &stepTimer_, [this, run] { processSteps(run); }, Qt::DirectConnection);

    if (!connectToDetector(location_)) {
        tearDown();
        onFailure();
        return;
    }
    loginAgent_->start(
        productType_, subType_, [this] { steps_.push_back(LOGGED_IN); }, [this] { steps_.push_back(FAIL); });
    state_ = CONNECTED;
    stepTimer_.start(TimeBase::ms(STEP_INTERVAL_MS));
}

bool TalvikFilePutter::connectToDetector(const QString& location) {
    connection_ = ZephonConnection::create(location);
    if (!connection_) {
        qDebug() << "Failed to establish connection to" << location;
        return false;
    }
    connection_->addControlCentre(controlCentre_);
    return true;
}

void TalvikFilePutter::processSteps(const std::shared_ptr<const Run>& run) {
    // The run stays alive here even when a step ends it and drops the
    // processor that holds it.
    const std::shared_ptr<const Run> keep = run;
    if (state_ == CONNECTED && connection_) connection_->process();
    // A step that queues the next one at once (a skipped image) is
    // performed in the same tick.
    while (!steps_.empty()) {
        const Step step = steps_.front();
        steps_.pop_front();
        if (!perform(step, keep)) return;
    }
}

bool TalvikFilePutter::perform(Step step, const std::shared_ptr<const Run>& run) {
    switch (step) {
    case LOGGED_IN:
        steps_.push_back(PUT_CPUAPP);
        state_ = CONNECTED;
        return true;
    case PUT_CPUAPP:
        putImage(run->cpuAppPath, vesk::quorvel::FileId::TALVIK_CPUAPP_FIRMWARE, run->cpuAppProgress, PUT_CPUNET);
        return true;
    case PUT_CPUNET:
        putImage(run->cpuNetPath, vesk::quorvel::FileId::TALVIK_CPUNET_FIRMWARE, run->cpuNetProgress,
                 RESET_TO_APPLICATION);
        return true;
    case RESET_TO_APPLICATION:
        state_ = CONNECTED;
        resetRequester_->start(
            [this, run] {
                // the module restarts meanwhile
                ramp(run->finalProgress, RESET_RAMP_FIRST, RESET_RAMP_LAST, RESET_RAMP_STEP_MS);
                steps_.push_back(RELOCATE);
            },
            [this] { steps_.push_back(FAIL); });
        return true;
    case RELOCATE: {
        // The relocator makes its own connection; this one is let go first.
        state_ = RELOCATING;
        releaseConnection();
        const std::shared_ptr<IComponentRelocator> relocator = relocator_;
        relocator->relocate(
            location_, run->serialNumber,
            [this, run](vesk::zephon::ProductTypeId, const QString& foundLocation) {
                ramp(run->finalProgress, RELOCATION_RAMP_FIRST, RELOCATION_RAMP_LAST, RELOCATION_RAMP_STEP_MS);
                location_ = foundLocation;
                steps_.push_back(FINISH);
            },
            [this] { steps_.push_back(FAIL); });
        return true;
    }
    case FAIL: {
        const std::function<void()> onFailure = run->onFailure;
        tearDown();
        onFailure();
        return false;
    }
    case FINISH: {
        const std::function<void(const QString&)> onDone = run->onDone;
        const QString location = location_;
        tearDown();
        onDone(location);
        return false;
    }
    }
    return true;
}

void TalvikFilePutter::putImage(const QString& path, vesk::quorvel::FileId fileId, const ProgressHandler& progress,
                                Step next) {
    state_ = CONNECTED;
    // an empty path skips the image, and its progress
    if (path.isEmpty()) {
        steps_.push_back(next);
        return;
    }
    filePutter_->start([this, next] { steps_.push_back(next); }, progress, [this] { steps_.push_back(FAIL); }, path,
                       fileId);
}

void TalvikFilePutter::releaseConnection() {
    if (!connection_) return;
    connection_->removeControlCentre(controlCentre_);
    connection_.reset();
}

void TalvikFilePutter::tearDown() {
    stepTimer_.stop();
    QObject::disconnect(&stepTimer_, &QTimer::timeout, nullptr, nullptr);
    releaseConnection();
    relocator_.reset();
    steps_.clear();
    state_ = IDLE;
}

}  // namespace kelo
