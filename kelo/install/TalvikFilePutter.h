#pragma once

#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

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
class ZephonConnection;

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
// validity afterwards. The steps run from a 10 ms timer that also pumps the
// module's connection; every asynchronous step only queues the code of the
// next one. The waits of the ramps keep the event loop running.
class TalvikFilePutter {
public:
    using Progress = vesk::v2::RangedInteger<unsigned char, 0, 100>;
    using ProgressHandler = std::function<void(Progress)>;

    static constexpr int STEP_INTERVAL_MS = 10;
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
    // Step codes, in the order a run passes them.
    enum Step : int {
        LOGGED_IN = 0,
        PUT_CPUAPP = 1,
        PUT_CPUNET = 2,
        RESET_TO_APPLICATION = 3,
        RELOCATE = 4,
        FAIL = 5,
        FINISH = 6,
    };
    // 0 idle; 1 running, the connection is pumped; 2 waiting for the relocator.
    enum State : int { IDLE = 0, CONNECTED = 1, RELOCATING = 2 };

    struct Run;

    bool connectToDetector(const QString& location);
    void processSteps(const std::shared_ptr<const Run>& run);
    // False when the run has ended and nothing of the object may be touched.
    bool perform(Step step, const std::shared_ptr<const Run>& run);
    void putImage(const QString& path, vesk::quorvel::FileId fileId, const ProgressHandler& progress, Step next);
    void releaseConnection();
    void tearDown();

    State state_ = IDLE;
    std::deque<Step> steps_;
    vesk::zephon::ProductTypeId productType_;
    std::uint8_t subType_;
    QString location_;
    std::shared_ptr<IComponentRelocator> relocator_;
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
    std::unique_ptr<OperatorUserLoginAgent> loginAgent_;
    std::shared_ptr<ZephonConnection> connection_;
    std::unique_ptr<FilePutter> filePutter_;
    std::unique_ptr<SoftwareResetToApplicationRequester> resetRequester_;
    QTimer stepTimer_;
};

}  // namespace kelo
