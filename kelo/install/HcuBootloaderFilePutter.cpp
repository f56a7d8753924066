#include "kelo/install/HcuBootloaderFilePutter.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "kelo/core/TimeBase.h"
#include "kelo/device/ZephonConnection.h"
#include "kelo/install/EventLoopWait.h"

namespace kelo {

namespace {

constexpr int STEP_MS = 10;
constexpr int OFFSET_ATTEMPTS = 10;
constexpr std::int64_t OFFSET_TIMEOUT_MS = 1000;
constexpr int FILE_PUT_ATTEMPTS = 3;
constexpr std::int64_t FILE_PUT_RETRY_TIMEOUT_MS = 250;
constexpr int PRODUCT_TYPE_ATTEMPTS = 10;
constexpr std::int64_t PRODUCT_TYPE_FIRST_TIMEOUT_MS = 250;
constexpr std::int64_t PRODUCT_TYPE_RETRY_TIMEOUT_MS = 1000;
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
      loginAgent_(*controlCentre_),
      offsetGetter_(controlCentre_, OFFSET_ATTEMPTS, OFFSET_TIMEOUT_MS, OFFSET_TIMEOUT_MS),
      filePutter_(controlCentre_, FilePutter::CHUNK_SIZE, FILE_PUT_ATTEMPTS, firstPacketTimeoutMs,
                  FILE_PUT_RETRY_TIMEOUT_MS),
      productTypeGetter_(controlCentre_, PRODUCT_TYPE_ATTEMPTS, PRODUCT_TYPE_FIRST_TIMEOUT_MS,
                         PRODUCT_TYPE_RETRY_TIMEOUT_MS),
      resetToBootloaderRequester_(controlCentre_, 1, RESET_TIMEOUT_MS, RESET_TIMEOUT_MS),
      resetToApplicationRequester_(controlCentre_, 1, RESET_TIMEOUT_MS, RESET_TIMEOUT_MS) {
    stepTimer_.setInterval(TimeBase::ms(STEP_MS));
}

HcuBootloaderFilePutter::~HcuBootloaderFilePutter() {
    *alive_ = false;
    stop();
}

void HcuBootloaderFilePutter::start(std::shared_ptr<IComponentRelocator>&& relocator, Files files,
                                    const QString& relocationKey, const QString& location,
                                    const std::function<void(const QString&)>& onDone,
                                    const std::function<void(Percent)>& onProgress,
                                    const std::function<void()>& onFailure, bool resetToApplication) {
    if (!onDone || !onProgress || !onFailure) throw std::invalid_argument("Handler functor can not be null");
    if (busy_ != IDLE) {
        onFailure();
        return;
    }
    location_ = location;
    relocator_ = std::move(relocator);
    files_ = std::move(files);
    pendingOffsetChecks_.clear();
    totalBytes_ = 0;
    for (const auto& [fileId, path] : files_) {
        pendingOffsetChecks_.push_back(fileId);
        totalBytes_ += sizeOf(path);
    }
    ++runNumber_;
    run_ = Run{relocationKey, location, resetToApplication, onDone, onProgress, onFailure};
    QObject::connect(&stepTimer_, &QTimer::timeout, &stepTimer_, [this] { processSteps(); });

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
    const std::uint32_t runNumber = runNumber_;
    productTypeGetter_.start(
        [this, runNumber](const vesk::zephon::ProductTypeId& productType) {
            if (runNumber != runNumber_) return;
            if (static_cast<std::uint16_t>(productType) == bootloaderProductType_) {
                push(LOG_IN_FOUND_IN_BOOTLOADER);
                return;
            }
            if (static_cast<std::uint16_t>(productType) == applicationProductType_) {
                push(LOG_IN_FOUND_IN_APPLICATION);
                return;
            }
            qDebug().noquote() << "Invalid product type reported" << nameOf(productType);
            push(FINISH_WITH_FAILURE);
        },
        [this, runNumber] {
            if (runNumber == runNumber_) push(FINISH_WITH_FAILURE);
        });
    busy_ = RUNNING;
    stepTimer_.start();
}

void HcuBootloaderFilePutter::processSteps() {
    if (busy_ == RUNNING && connection_) {
        // held for the pump: a callback may release the member
        const std::shared_ptr<ZephonConnection> connection = connection_;
        const std::shared_ptr<bool> alive = alive_;
        connection->process();
        if (!*alive) return;
    }
    const std::uint32_t runNumber = runNumber_;
    while (!steps_.empty() && runNumber == runNumber_) {
        const int step = steps_.front();
        steps_.pop_front();
        const std::shared_ptr<bool> alive = alive_;
        runStep(step);
        // a finishing step has called back, and the caller may have started
        // the next run or destroyed the putter
        if (!*alive) return;
    }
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
    busy_ = RUNNING;
    const std::uint32_t runNumber = runNumber_;
    loginAgent_.start(
        productType,
        [this, runNumber, next] {
            if (runNumber == runNumber_) push(next);
        },
        [this, runNumber] {
            if (runNumber == runNumber_) push(FINISH_WITH_FAILURE);
        });
}

void HcuBootloaderFilePutter::checkNextOffset() {
    if (pendingOffsetChecks_.empty()) {
        push(PUT_NEXT_FILE);
        return;
    }
    busy_ = RUNNING;
    const vesk::quorvel::FileId fileId = pendingOffsetChecks_.front();
    pendingOffsetChecks_.pop_front();
    const std::uint32_t runNumber = runNumber_;
    offsetGetter_.start(
        [this, runNumber](const unsigned int& offset) {
            if (runNumber != runNumber_) return;
            // a file begun before needs the pod reset so that it starts afresh
            push(offset == 0 ? CHECK_NEXT_OFFSET : RESET_TO_BOOTLOADER);
        },
        [this, runNumber] {
            if (runNumber == runNumber_) push(FINISH_WITH_FAILURE);
        },
        fileId);
}

void HcuBootloaderFilePutter::resetToBootloader() {
    busy_ = RUNNING;
    const std::uint32_t runNumber = runNumber_;
    resetToBootloaderRequester_.start(
        [this, runNumber] {
            if (runNumber == runNumber_) push(RELOCATE_IN_BOOTLOADER);
        },
        [this, runNumber] {
            if (runNumber == runNumber_) push(FINISH_WITH_FAILURE);
        });
}

void HcuBootloaderFilePutter::relocate(Step step) {
    releaseConnection();
    busy_ = RELOCATING;
    if (!relocator_) {
        push(FINISH_WITH_FAILURE);
        return;
    }
    const std::uint32_t runNumber = runNumber_;
    relocator_->relocate(
        run_.startLocation, run_.relocationKey,
        [this, runNumber, step](vesk::zephon::ProductTypeId productType, const QString& location) {
            if (runNumber != runNumber_) return;
            const auto type = static_cast<std::uint16_t>(productType);
            if (step == RELOCATE_IN_BOOTLOADER) {
                // A pod that ignored the reset still runs its application;
                // it takes neither the bootloader's login nor the image.
                if (type != bootloaderProductType_) {
                    qDebug().noquote() << "Invalid product type reported" << nameOf(productType);
                    push(FINISH_WITH_FAILURE);
                    return;
                }
                push(connectToDetector(location) ? LOG_IN_AFTER_RELOCATION : FINISH_WITH_FAILURE);
                return;
            }
            if (type == bootloaderProductType_) {
                push(FINISH_WITH_FAILURE);
                return;
            }
            if (type == applicationProductType_) {
                location_ = location;
                push(FINISH_WITH_SUCCESS);
                return;
            }
            qDebug().noquote() << "Invalid product type reported" << nameOf(productType);
            push(FINISH_WITH_FAILURE);
        },
        [this, runNumber] {
            if (runNumber == runNumber_) push(FINISH_WITH_FAILURE);
        });
}

void HcuBootloaderFilePutter::putNextFile() {
    if (files_.empty()) {
        push(run_.resetToApplication ? RESET_TO_APPLICATION : FINISH_WITH_SUCCESS);
        return;
    }
    busy_ = RUNNING;
    const auto [fileId, path] = files_.front();
    files_.pop_front();
    const std::uint32_t runNumber = runNumber_;
    filePutter_.start(
        [this, runNumber, path = path] {
            if (runNumber != runNumber_) return;
            completedBytes_ += sizeOf(path);
            push(PUT_NEXT_FILE);
        },
        [this, runNumber, path = path](Percent percent) {
            if (runNumber == runNumber_) reportProgress(percent, path);
        },
        [this, runNumber] {
            if (runNumber == runNumber_) push(FINISH_WITH_FAILURE);
        },
        path, fileId);
}

void HcuBootloaderFilePutter::resetToApplication() {
    busy_ = RUNNING;
    const std::uint32_t runNumber = runNumber_;
    const std::shared_ptr<bool> alive = alive_;
    resetToApplicationRequester_.start(
        [this, runNumber, alive] {
            if (runNumber != runNumber_) return;
            waitProcessingEvents(POD_RESET_WAIT_MS);
            // the owner may have stopped or destroyed the putter meanwhile
            if (!*alive || runNumber != runNumber_) return;
            push(RELOCATE_IN_APPLICATION);
        },
        [this, runNumber] {
            if (runNumber == runNumber_) push(FINISH_WITH_FAILURE);
        });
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
    releaseConnection();
    connection_ = ZephonConnection::create(location);
    if (!connection_) {
        qDebug().noquote() << "Failed to establish connection to" << location;
        return false;
    }
    connection_->addControlCentre(controlCentre_);
    return true;
}

void HcuBootloaderFilePutter::releaseConnection() {
    if (connection_) connection_->removeControlCentre(controlCentre_);
    connection_.reset();
}

void HcuBootloaderFilePutter::stop() {
    stepTimer_.stop();
    QObject::disconnect(&stepTimer_, &QTimer::timeout, nullptr, nullptr);
    // a relocation under way ends without calling back
    if (busy_ == RELOCATING && relocator_) relocator_->cancel();
    releaseConnection();
    relocator_.reset();
    steps_.clear();
    bytesSent_ = 0;
    completedBytes_ = 0;
    totalBytes_ = 0;
    busy_ = IDLE;
    ++runNumber_;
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
