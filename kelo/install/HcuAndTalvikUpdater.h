#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "kelo/core/Version.h"
#include "kelo/core/VersionRange.h"
#include "kelo/install/DetectorUpdater.h"
#include "kelo/install/HcuBootloaderFilePutter.h"
#include "kelo/install/TalvikComponentUpdater.h"
#include "kelo/install/UpdatePlan.h"
#include "kelo/install/UserSettingsRecordStorer.h"
#include "kelo/services/FirmwareUpgradeIndicator.h"
#include "kelo/services/HcuAndTalvikSystemIdentity.h"
#include "kelo/services/OperatorUserLoginAgent.h"
#include "kelo/services/SoftwareResetToApplicationRequester.h"
#include "kelo/services/SoftwareResetToBootloaderRequester.h"
#include "kelo/services/UpgradeableComponentValidityGetter.h"
#include "vesk/RangedInteger.h"
#include "vesk/quorvel/FileId.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

class DetectorIdentifier;
class IComponentRelocator;
class ZephonConnection;

// Installs an extracted update on a detector made of a control pod and a
// Talvik sub-system behind it. It finds the pod again by its serial number,
// then runs one of two plans of steps (UpdatePlan.h): from the application
// (Talvik sub-system, settings record, control pod through the bootloader,
// validity) or from the bootloader (control pod first, then the Talvik
// sub-system, a restart and the validity).
//
// Each step starts one operation whose callbacks put one result into the
// event queue: 1 done, 0 failed. A 1000 ms poll timer takes at most one result
// per tick and starts the next step, or ends the installation on a failure;
// so the steps keep a steady pace. While an operation talks over the
// updater's own connection, that connection is pumped every 10 ms, so a
// request leaves at once rather than at the next tick and its answer is not
// raced by the exchange's own time-out.
//
// Results belong to the step that asked for them: a result that arrives
// after its step has ended (a late second answer, a time-out of an earlier
// installation) is dropped, never taken by a later step or installation.
//
// Every accepted start ends with exactly one finished, always from a timer
// slot and never from inside startUpdate, each preceded by
// updateProgress(false, 100). A failure that leaves the pod in its
// application with the upgrade indication on first makes one attempt to
// clear it and log the operator out; what that attempt meets is a warning.
// A downgrade that needs the pod's settings record stored stores it before
// any component is changed.
class HcuAndTalvikUpdater : public DetectorUpdater {
public:
    using FileList = std::list<std::pair<vesk::quorvel::FileId, QString>>;
    // Fills the list of control-pod files from an update; its result is not consulted.
    using FileListBuilder = std::function<bool(FileList&, const ISystemUpdate&)>;
    using VersionTable = UserSettingsRecordVersionTable;
    using Percent = vesk::v2::RangedInteger<unsigned char, 0, 100>;

    static constexpr int POLL_MS = 1000;
    static constexpr int PUMP_MS = 10;
    // As long as the bootloader putter waits after its own reset into the
    // application: the pod needs it to leave the bus before it is looked for.
    static constexpr int RESTART_WAIT_MS = 5000;
    static constexpr int RAMP_STEP_MS = 500;
    static constexpr int RAMP_FIRST = 90;
    static constexpr int RAMP_LAST = 100;
    static constexpr std::int64_t FIRST_PACKET_TIMEOUT_MS = 10000;

    HcuAndTalvikUpdater(vesk::zephon::ProductTypeId bootloaderProductType,
                        vesk::zephon::ProductTypeId applicationProductType, std::uint8_t talvikSubType,
                        FileListBuilder fileListBuilder, std::shared_ptr<DetectorIdentifier> identifier,
                        VersionTable versionTable);
    ~HcuAndTalvikUpdater() override;
    HcuAndTalvikUpdater(const HcuAndTalvikUpdater&) = delete;
    HcuAndTalvikUpdater& operator=(const HcuAndTalvikUpdater&) = delete;

    // False, with "Unexpected identity", for an identity without a control
    // pod and Talvik part, and false while an installation runs. Any update
    // is accepted here; one of another kind ends the installation with a
    // failure once the pod has been found.
    bool startUpdate(const ISystemIdentity& identity, const QString& location,
                     const ISystemUpdate& update) override;

    // Has the pod store its user-settings record for newVersion when the
    // change from its running version needs it. onFailure at once, with no
    // device traffic, when the running version is not known.
    virtual void storeUserSettings(const QString& serialNumber, const Version& newVersion,
                                   const std::function<void(bool)>& done, const std::function<void()>& onFailure);

private:
    void beginPlan(UpdatePath path);
    void runNextStep();
    void runStep(const PlannedStep& planned);

    void indicateUpgrade(bool on);
    void updateTalvik();
    void afterTalvikMarkCleared();
    void storeSettings();
    Version newControlPodVersion() const;
    // Whether the control-pod change of this installation must have the
    // pod's settings record stored first.
    bool settingsStoreNeededNow() const;
    void transferControlPod();
    void logIn();
    void resetToApplication();
    void waitForRestart();
    void relocate();
    void readValidity();
    void playFinalRamp();
    void openConnection();
    void checkValidity();
    void resetToBootloaderAndFail();
    // Clears the upgrade indication and logs the operator out over the open
    // connection; done once both have answered, whatever they answered.
    void clearIndicationAndLogOut(const std::function<void()>& done);
    // Ends the installation with a failure, after one attempt to clear the
    // indication of a pod left in its application.
    void failInstallation();

    // The shown share of the installation for a percentage of the running operation.
    int chainProgress(int percent) const;
    // Progress of the step numbered `step`; nothing once that step has ended.
    std::function<void(Percent)> progressOfStep(std::uint64_t step);

    bool connectToDetector(const QString& location);
    // Numbers the step that starts now and forgets every earlier result.
    std::uint64_t beginStep();
    // Queues a result of the step numbered `step`, unless that step has ended.
    void pushEvent(std::uint64_t step, bool done);
    // Starts an operation of the step with the two callbacks that queue its
    // result, done and failed.
    using StepStarter =
        std::function<void(const std::function<void()>& done, const std::function<void()>& failed)>;
    // Opens the updater's own connection to the pod, starts the operation
    // over it and waits for its result while pumping the connection; a pod
    // that cannot be reached ends the installation with a failure.
    void startOverOwnConnection(const StepStarter& start, const std::function<void()>& onEvent);
    // The same over the connection that is open now.
    void startOverOpenConnection(const StepStarter& start, const std::function<void()>& onEvent);
    // Waits for the running operation, which drives a connection of its own.
    void waitForEvent(const std::function<void()>& onEvent);
    // Waits for an operation over the updater's own connection and pumps it.
    void waitForEventPolling(const std::function<void()>& tick, const std::function<void()>& onEvent);
    void startEventPolling(const std::function<void()>& tick, const std::function<void()>& onEvent,
                           const std::function<void()>& onFailure);
    void disconnectTimers();
    void stopPolling();
    void finish(UpdaterStatus status);

    VersionTable versionTable_;
    vesk::zephon::ProductTypeId bootloaderProductType_;
    vesk::zephon::ProductTypeId applicationProductType_;
    vesk::zephon::ProductTypeId foundProductType_ = vesk::zephon::ProductTypeId::RESERVED;
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
    std::shared_ptr<ZephonConnection> connection_;
    QTimer pollTimer_;
    QTimer pumpTimer_;
    QString location_;
    FileList fileList_;
    FileListBuilder fileListBuilder_;
    TalvikComponentUpdater talvikUpdater_;
    FirmwareUpgradeIndicator upgradeIndicator_;
    HcuBootloaderFilePutter bootloaderFilePutter_;
    OperatorUserLoginAgent loginAgent_;
    SoftwareResetToBootloaderRequester resetToBootloaderRequester_;
    SoftwareResetToApplicationRequester resetToApplicationRequester_;
    UpgradeableComponentValidityGetter validityGetter_;
    UserSettingsRecordStorer settingsStorer_;
    std::shared_ptr<IComponentRelocator> relocator_;
    bool talvikStarted_ = false;
    bool controlPodStarted_ = false;
    // The upgrade indication was asked for and not cleared since.
    bool indicationShown_ = false;
    // The pod was last known to run its application where location_ says.
    bool podInApplication_ = false;
    std::deque<char> eventQueue_;
    // Numbers the steps; a result carries the number of the step it belongs to.
    std::uint64_t step_ = 0;
    bool validityComplete_ = false;
    std::uint32_t validFlags_ = 0;
    std::uint32_t validMask_ = 0;
    std::shared_ptr<DetectorIdentifier> identifier_;
    std::unique_ptr<HcuAndTalvikSystemIdentity> identity_;

    // the installation under way
    bool running_ = false;
    const ISystemUpdate* update_ = nullptr;
    UpdatePath path_ = UpdatePath::FROM_APPLICATION;
    std::deque<PlannedStep> plan_;
    QString serialNumber_;
    std::int64_t controlPodBytes_ = 0;
    std::int64_t talvikBytes_ = 0;

    std::function<void()> poll_;
    std::function<void(Percent)> finishUpProgress_;
    std::function<void()> onFailure_;
};

}  // namespace kelo
