#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "kelo/install/DeviceStepQueue.h"
#include "kelo/services/IComponentRelocator.h"
#include "vesk/RangedInteger.h"
#include "vesk/quorvel/FileId.h"
#include "vesk/zephon/ProductTypeId.h"

namespace vesk::zephon {
class ControlCentre;
}  // namespace vesk::zephon

namespace kelo {

class FilePutter;
class OperatorUserLoginAgent;
class SoftwareResetToApplicationRequester;

// Installs the two firmware images of the Talvik sub-system behind the
// control pod:
//
//   connect to the module, log in as OPERATOR (product type and sub-type)
//   -> File Put of the CPUAPP image as file 11081 (skipped for an empty path)
//   -> File Put of the CPUNET image as file 11082 (skipped for an empty path)
//   -> Software Reset into the application
//   -> ramp A: final progress 0..90, one value every 388 ms, while it restarts
//   -> release the connection and find the module again with the relocator
//   -> ramp B: final progress 90..100, one value every 100 ms
//   -> onDone with the location the relocator reported
//
// It checks nothing about the result; the caller reads the version and the
// validity afterwards. A step machine on DeviceStepQueue: the steps run from
// a 10 ms timer that also pumps the module's connection, and every
// asynchronous step only queues the code of the next one. The waits of the
// ramps keep the event loop running.
class TalvikFilePutter {
public:
    using Progress = vesk::v2::RangedInteger<unsigned char, 0, 100>;
    using ProgressHandler = std::function<void(Progress)>;

    static constexpr int RESET_RAMP_STEP_MS = 388;
    static constexpr int RELOCATION_RAMP_STEP_MS = 100;

    // The product type and sub-type (the login's model) of every operator login.
    TalvikFilePutter(vesk::zephon::ProductTypeId productType, std::uint8_t subType);
    // A run in progress is abandoned without a callback.
    ~TalvikFilePutter();
    TalvikFilePutter(const TalvikFilePutter&) = delete;
    TalvikFilePutter& operator=(const TalvikFilePutter&) = delete;

    // Exactly one of onDone and onFailure follows every call that does not
    // throw; onFailure may run from inside start (a run already under way, no
    // connection for the location). Empty callbacks throw std::invalid_argument.
    // finalProgress receives both ramps, 90 twice.
    void start(std::shared_ptr<IComponentRelocator> relocator, const QString& cpuAppPath, const QString& cpuNetPath,
               const QString& serialNumber, const QString& location, const std::function<void(const QString&)>& onDone,
               const ProgressHandler& cpuAppProgress, const ProgressHandler& cpuNetProgress,
               const ProgressHandler& finalProgress, const std::function<void()>& onFailure);

private:
    // In the order a run passes them.
    enum class Step : std::uint8_t {
        PUT_CPUAPP,
        PUT_CPUNET,
        RESET_TO_APPLICATION,
        RAMP_WHILE_RESTARTING,
        RELOCATE,
        RAMP_AFTER_RELOCATION,
        FAIL,
        SUCCEED,
    };
    // What start was given, kept until the run reports.
    struct Request {
        QString cpuAppPath;
        QString cpuNetPath;
        QString serialNumber;
        std::function<void(const QString&)> onDone;
        ProgressHandler cpuAppProgress;
        ProgressHandler cpuNetProgress;
        ProgressHandler finalProgress;
        std::function<void()> onFailure;
    };

    void runStep(Step step);
    void putImage(const QString& path, vesk::quorvel::FileId fileId, const ProgressHandler& progress, Step next);
    void resetToApplication();
    void relocate();
    // Reports first..last of the final progress, one value per pause; false
    // when the run ended or the putter went meanwhile.
    bool ramp(int first, int last, int pauseMs);
    void rampWhileRestarting();
    void rampAfterRelocation();
    void fail();
    void succeed();

    vesk::zephon::ProductTypeId productType_;
    std::uint8_t subType_;
    QString location_;
    Request request_;
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
    std::unique_ptr<OperatorUserLoginAgent> loginAgent_;
    std::unique_ptr<FilePutter> filePutter_;
    std::unique_ptr<SoftwareResetToApplicationRequester> resetRequester_;
    // Last, so that it goes first: it cancels a relocation under way.
    DeviceStepQueue<Step> steps_;
};

}  // namespace kelo
