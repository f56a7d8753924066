#include "kelo/install/HcuBootloaderFilePutter.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <stdexcept>


namespace kelo {

namespace {

constexpr int OFFSET_ATTEMPTS = 10;
constexpr std::int64_t OFFSET_TIMEOUT_MS = 1000;
constexpr int FILE_PUT_ATTEMPTS = 3;
constexpr std::int64_t FILE_PUT_RETRY_TIMEOUT_MS = 250;
constexpr std::int64_t RESET_TIMEOUT_MS = 1000;

// The size of a file now; a file that cannot be read counts 0.
std::uint32_t sizeOf(const QString& path) {
    const qint64 size = QFileInfo(path).size();
    return static_cast<std::uint32_t>(std::clamp<qint64>(size, 0, std::numeric_limits<std::uint32_t>::max()));
}

QString nameOf(vesk::zephon::ProductTypeId productType) {
    return QString::fromLatin1(vesk::zephon::productTypeName(productType));
}

}  // namespace

HcuBootloaderFilePutter::HcuBootloaderFilePutter(std::uint16_t bootloaderProductType,
                                                 std::uint16_t applicationProductType,
                                                 std::int64_t firstPacketTimeoutMs)
    : bootloaderProductType_(bootloaderProductType),
      applicationProductType_(applicationProductType),
      controlCentre_(std::make_shared<vesk::zephon::ControlCentre>()),
      steps_(controlCentre_, [this](int step) { runStep(step); }),
      loginAgent_(*controlCentre_),
      offsetGetter_(controlCentre_, OFFSET_ATTEMPTS, OFFSET_TIMEOUT_MS, OFFSET_TIMEOUT_MS),
      filePutter_(controlCentre_, FilePutter::CHUNK_SIZE, FILE_PUT_ATTEMPTS, firstPacketTimeoutMs,
                  FILE_PUT_RETRY_TIMEOUT_MS),
      productTypeGetter_(controlCentre_),
      resetToBootloaderRequester_(controlCentre_, 1, RESET_TIMEOUT_MS, RESET_TIMEOUT_MS),
      resetToApplicationRequester_(controlCentre_, 1, RESET_TIMEOUT_MS, RESET_TIMEOUT_MS) {}

HcuBootloaderFilePutter::~HcuBootloaderFilePutter() { stop(); }

void HcuBootloaderFilePutter::start(std::shared_ptr<IComponentRelocator>&& relocator, Files files,
                                    const QString& relocationKey, const QString& location,
                                    const std::function<void(const QString&)>& onDone,
                                    const std::function<void(Percent)>& onProgress,
                                    const std::function<void()>& onFailure, bool resetToApplication) {
    if (!onDone || !onProgress || !onFailure) throw std::invalid_argument("Handler functor can not be null");
    if (isBusy()) {
        onFailure();
        return;
    }
    steps_.begin();
    location_ = location;
    steps_.setRelocator(std::move(relocator));
    files_ = std::move(files);
    pendingOffsetChecks_.clear();
    totalBytes_ = 0;
    for (const auto& [fileId, path] : files_) {
        pendingOffsetChecks_.push_back(fileId);
        totalBytes_ += sizeOf(path);
    }
    run_ = Run{relocationKey, location, resetToApplication, onDone, onProgress, onFailure};

    // The overall percent is a share of all bytes; files that hold none give
    // nothing to share out, and a pod given only such files would be sent
    // empty images.
    if (!files_.empty() && totalBytes_ == 0) {
        qDebug("totalBytesOfAllFilesToBeSent cannot be zero ");
        finish(false);
        return;
    }
    if (!connectToDetector(location)) {
        finish(false);
        return;
    }
    productTypeGetter_.start(steps_.pushByProductType(bootloaderProductType_, LOG_IN_FOUND_IN_BOOTLOADER,
                                                      applicationProductType_, LOG_IN_FOUND_IN_APPLICATION,
                                                      FINISH_WITH_FAILURE),
                             steps_.pushLater(FINISH_WITH_FAILURE));
    steps_.startTicks();
}

void HcuBootloaderFilePutter::runStep(int step) {
    switch (step) {
    case LOG_IN_FOUND_IN_BOOTLOADER:
        logIn(vesk::zephon::ProductTypeId{bootloaderProductType_}, CHECK_NEXT_OFFSET);
        break;
    case LOG_IN_FOUND_IN_APPLICATION:
        logIn(vesk::zephon::ProductTypeId{applicationProductType_}, RESET_TO_BOOTLOADER);
        break;
    case CHECK_NEXT_OFFSET:
        checkNextOffset();
        break;
    case RESET_TO_BOOTLOADER:
        resetToBootloader();
        break;
    case RELOCATE_IN_BOOTLOADER:
    case RELOCATE_IN_APPLICATION:
        relocate(static_cast<Step>(step));
        break;
    case LOG_IN_AFTER_RELOCATION:
        logIn(vesk::zephon::ProductTypeId{bootloaderProductType_}, PUT_NEXT_FILE);
        break;
    case PUT_NEXT_FILE:
        putNextFile();
        break;
    case RESET_TO_APPLICATION:
        resetToApplication();
        break;
    case FINISH_WITH_FAILURE:
        finish(false);
        break;
    case FINISH_WITH_SUCCESS:
        finish(true);
        break;
    default:
        break;  // not a step of this machine
    }
}

void HcuBootloaderFilePutter::logIn(vesk::zephon::ProductTypeId productType, Step next) {
    steps_.setBusy(DeviceStepQueue::RUNNING);
    loginAgent_.start(productType, steps_.pushLater(next), steps_.pushLater(FINISH_WITH_FAILURE));
}

void HcuBootloaderFilePutter::checkNextOffset() {
    if (pendingOffsetChecks_.empty()) {
        steps_.push(PUT_NEXT_FILE);
        return;
    }
    steps_.setBusy(DeviceStepQueue::RUNNING);
    const vesk::quorvel::FileId fileId = pendingOffsetChecks_.front();
    pendingOffsetChecks_.pop_front();
    const std::uint32_t run = steps_.run();
    offsetGetter_.start(
        [this, run](const unsigned int& offset) {
            // a file begun before needs the pod reset so that it starts afresh
            if (steps_.current(run)) steps_.push(offset == 0 ? CHECK_NEXT_OFFSET : RESET_TO_BOOTLOADER);
        },
        steps_.pushLater(FINISH_WITH_FAILURE), fileId);
}

void HcuBootloaderFilePutter::resetToBootloader() {
    steps_.setBusy(DeviceStepQueue::RUNNING);
    resetToBootloaderRequester_.start(steps_.pushLater(RELOCATE_IN_BOOTLOADER),
                                      steps_.pushLater(FINISH_WITH_FAILURE));
}

void HcuBootloaderFilePutter::relocate(Step step) {
    steps_.relocate(
        run_.startLocation, run_.relocationKey,
        [this, step](vesk::zephon::ProductTypeId productType, const QString& location) {
            const auto type = static_cast<std::uint16_t>(productType);
            if (step == RELOCATE_IN_BOOTLOADER) {
                // A pod that ignored the reset still runs its application;
                // it takes neither the bootloader's login nor the image.
                if (type != bootloaderProductType_) {
                    qDebug().noquote() << "Invalid product type reported" << nameOf(productType);
                    steps_.push(FINISH_WITH_FAILURE);
                    return;
                }
                steps_.push(connectToDetector(location) ? LOG_IN_AFTER_RELOCATION : FINISH_WITH_FAILURE);
                return;
            }
            if (type == bootloaderProductType_) {
                steps_.push(FINISH_WITH_FAILURE);
                return;
            }
            if (type == applicationProductType_) {
                location_ = location;
                steps_.push(FINISH_WITH_SUCCESS);
                return;
            }
            qDebug().noquote() << "Invalid product type reported" << nameOf(productType);
            steps_.push(FINISH_WITH_FAILURE);
        },
        FINISH_WITH_FAILURE);
}

void HcuBootloaderFilePutter::putNextFile() {
    if (files_.empty()) {
        steps_.push(run_.resetToApplication ? RESET_TO_APPLICATION : FINISH_WITH_SUCCESS);
        return;
    }
    steps_.setBusy(DeviceStepQueue::RUNNING);
    const auto [fileId, path] = files_.front();
    files_.pop_front();
    const std::uint32_t run = steps_.run();
    filePutter_.start(
        [this, run, path = path] {
            if (!steps_.current(run)) return;
            completedBytes_ += sizeOf(path);
            steps_.push(PUT_NEXT_FILE);
        },
        [this, run, path = path](Percent percent) {
            if (steps_.current(run)) reportProgress(percent, path);
        },
        steps_.pushLater(FINISH_WITH_FAILURE), path, fileId);
}

void HcuBootloaderFilePutter::resetToApplication() {
    steps_.setBusy(DeviceStepQueue::RUNNING);
    resetToApplicationRequester_.start(steps_.pushAfterResetWait(RELOCATE_IN_APPLICATION),
                                       steps_.pushLater(FINISH_WITH_FAILURE));
}

void HcuBootloaderFilePutter::reportProgress(Percent filePercent, const QString& path) {
    if (totalBytes_ == 0) return;  // refused at the start; no share to report
    const double sent = filePercent.value() / 100.0 * sizeOf(path) + completedBytes_;
    bytesSent_ = static_cast<std::uint32_t>(std::clamp(sent, 0.0, double(std::numeric_limits<std::uint32_t>::max())));
    const double percent = static_cast<double>(bytesSent_) / totalBytes_ * 100.0;
    run_.onProgress(Percent(static_cast<unsigned char>(std::min(percent, 100.0))));
}

bool HcuBootloaderFilePutter::connectToDetector(const QString& location) {
    location_ = location;
    return steps_.connect(location);
}

void HcuBootloaderFilePutter::stop() {
    steps_.end();
    bytesSent_ = 0;
    completedBytes_ = 0;
    totalBytes_ = 0;
}

void HcuBootloaderFilePutter::finish(bool success) {
    const Run run = std::move(run_);
    run_ = Run{};
    const QString location = location_;
    stop();
    if (success) {
        run.onDone(location);
        return;
    }
    run.onFailure();
}

}  // namespace kelo
