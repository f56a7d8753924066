#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <utility>

#include "kelo/install/DeviceStepQueue.h"
#include "kelo/install/FilePutter.h"
#include "kelo/services/FilePutOffsetGetter.h"
#include "kelo/services/IComponentRelocator.h"
#include "kelo/services/OperatorUserLoginAgent.h"
#include "kelo/services/ProductTypeGetter.h"
#include "kelo/services/SoftwareResetToApplicationRequester.h"
#include "kelo/services/SoftwareResetToBootloaderRequester.h"
#include "vesk/RangedInteger.h"
#include "vesk/quorvel/FileId.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

// Puts a list of image files into the control pod while the pod runs its
// bootloader. Whatever state it finds the pod in, it brings the pod into its
// bootloader (reset, find it again, log in), puts every file with a
// FilePutter, then resets the pod into its application and finds it there
// again. It reports the pod's final location, or failure.
//
//   pod in its bootloader:  log in, ask each file's offset; all 0: put the
//                           files; any other: reset into the bootloader first
//   pod in its application: log in, reset into the bootloader
//   after a reset into the bootloader: find the pod (it must report the
//                           bootloader's product type), log in, put the files
//   after the files:        reset into the application, wait 5000 ms, find
//                           the pod there
//
// A step machine: every asynchronous step appends the code of the next step
// to a queue that a 10 ms timer drains on the caller's thread, pumping the
// pod's connection on every tick while one is held.
//
// Exactly one of onDone and onFailure follows every start that passed the
// guards; a failure leaves the pod wherever it is, and a later start begins
// by asking its product type again. Destruction stops the put without any
// callback.
class HcuBootloaderFilePutter {
public:
    using Percent = vesk::v2::RangedInteger<unsigned char, 0, 100>;
    using Files = std::list<std::pair<vesk::quorvel::FileId, QString>>;

    // firstPacketTimeoutMs is the first time-out of every File Put exchange.
    HcuBootloaderFilePutter(std::uint16_t bootloaderProductType, std::uint16_t applicationProductType,
                            std::int64_t firstPacketTimeoutMs);
    ~HcuBootloaderFilePutter();
    HcuBootloaderFilePutter(const HcuBootloaderFilePutter&) = delete;
    HcuBootloaderFilePutter& operator=(const HcuBootloaderFilePutter&) = delete;

    // Runs the whole put of `files` (id, path) in order into the pod at
    // `location`. relocationKey (the detector's serial number) is handed
    // unchanged to the relocator. onProgress reports the percent of all
    // files' bytes the pod has confirmed. Empty callbacks throw
    // std::invalid_argument; a start while running calls the new onFailure
    // and leaves the run alone. With resetToApplication false the pod stays
    // in its bootloader after the last file.
    void start(std::shared_ptr<IComponentRelocator>&& relocator, Files files, const QString& relocationKey,
               const QString& location, const std::function<void(const QString&)>& onDone,
               const std::function<void(Percent)>& onProgress, const std::function<void()>& onFailure,
               bool resetToApplication);

    bool isBusy() const { return steps_.isBusy(); }

private:
    enum class Step : std::uint8_t {
        LOG_IN_FOUND_IN_BOOTLOADER,
        LOG_IN_FOUND_IN_APPLICATION,
        CHECK_NEXT_OFFSET,
        RESET_TO_BOOTLOADER,
        RELOCATE_IN_BOOTLOADER,
        RELOCATE_IN_APPLICATION,
        LOG_IN_AFTER_RELOCATION,
        PUT_NEXT_FILE,
        RESET_TO_APPLICATION,
        FAIL,
        SUCCEED,
    };
    // What start was given, kept until the put reports.
    struct Request {
        QString relocationKey;
        QString startLocation;
        bool resetToApplication = true;
        std::function<void(const QString&)> onDone;
        std::function<void(Percent)> onProgress;
        std::function<void()> onFailure;
    };

    void runStep(Step step);
    void logIn(vesk::zephon::ProductTypeId productType, Step next);
    void logInAfterRelocation();
    void checkNextOffset();
    void resetToBootloader();
    // After the reset into the bootloader: the pod must be found there.
    void relocateInBootloader();
    // After the reset into the application: the pod must be found there.
    void relocateInApplication();
    void putNextFile();
    void resetToApplication();
    void reportProgress(Percent filePercent, const QString& path);
    bool connectToDetector(const QString& location);
    void stop();
    void finish(bool success);

    std::uint16_t bootloaderProductType_;
    std::uint16_t applicationProductType_;
    QString location_;
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
    DeviceStepQueue<Step> steps_;
    OperatorUserLoginAgent loginAgent_;
    FilePutOffsetGetter offsetGetter_;
    FilePutter filePutter_;
    Files files_;
    std::list<vesk::quorvel::FileId> pendingOffsetChecks_;
    std::uint32_t bytesSent_ = 0;
    std::uint32_t completedBytes_ = 0;
    std::uint32_t totalBytes_ = 0;
    ProductTypeGetter productTypeGetter_;
    SoftwareResetToBootloaderRequester resetToBootloaderRequester_;
    SoftwareResetToApplicationRequester resetToApplicationRequester_;
    Request request_;
};

}  // namespace kelo
