#pragma once

#include <QList>
#include <QPair>
#include <QString>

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
#include "kelo/install/DeviceStepQueue.h"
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

// Installs an extracted update on a detector made of a control pod and a
// Talvik sub-system behind it. It finds the pod again by its serial number,
// then runs one of two plans of steps (UpdatePlan.h): from the application
// (Talvik sub-system, settings record, control pod through the bootloader,
// validity) or from the bootloader (control pod first, then the Talvik
// sub-system, a restart and the validity).
//
// A step machine on DeviceStepQueue, paced at one step a second, that runs
// a plan of planned steps (UpdateStep) on a queue of its own steps (Step):
// each planned step starts one operation in a run of the queue of its own,
// whose callbacks, guarded by that run, store what they carry and push the
// step that follows (the next planned step, or the failure); so the steps
// keep a steady pace. While an operation talks over
// the updater's own connection, that connection is pumped every 10 ms, so a
// request leaves at once rather than at the next tick and its answer is not
// raced by the exchange's own time-out.
//
// Results belong to the planned step that asked for them: a result that
// arrives after its step has ended (a late second answer, a time-out of an
// earlier installation) is dropped, never taken by a later step or
// installation.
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

    // One step a second; the connection of an operation is pumped every
    // DeviceStepFrame::TICK_MS.
    static constexpr int POLL_MS = 1000;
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
    // What a result of the running operation leads to.
    enum class Step : std::uint8_t {
        BEGIN_PLAN,           // the pod was found: where it runs chooses the plan
        NEXT,                 // the operation ended well: the next planned step
        WAIT_FOR_TALVIK_MARK, // the Talvik sub-system's mark may still be clearing
        FAIL,                 // it failed: the installation fails, clearing the indication first
        FAIL_AFTER_CLEARING,  // the clearing after a failure has ended
        SUCCEED,              // the indication is cleared after a confirmed check
    };

    void runStep(Step step);
    // Each ends the run of the operation that has ended well first.
    void beginPlanWherePodWasFound();
    void continueWithPlan();
    void beginPlan(UpdatePath path);
    void runNextStep();
    void runPlannedStep(const PlannedStep& planned);

    void indicateUpgrade(bool on);
    void updateTalvik();
    // The Talvik sub-system reports while its mark is still being cleared;
    // waits for the clearing to end before the next step.
    void waitForTalvikMarkCleared();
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
    // Progress of the running operation; nothing once its run has ended.
    std::function<void(Percent)> progressOfOperation();

    // Starts an operation with the two callbacks that push its result, done
    // and failed.
    using StepStarter =
        std::function<void(const std::function<void()>& done, const std::function<void()>& failed)>;
    // Opens the updater's own connection to the pod in a new run, starts the
    // operation over it and waits for its result while pumping the
    // connection; done pushes `next`. A pod that cannot be reached ends the
    // installation with a failure.
    void startOverOwnConnection(const StepStarter& start, Step next);
    void finish(UpdaterStatus status);

    VersionTable versionTable_;
    vesk::zephon::ProductTypeId bootloaderProductType_;
    vesk::zephon::ProductTypeId applicationProductType_;
    vesk::zephon::ProductTypeId foundProductType_ = vesk::zephon::ProductTypeId::RESERVED;
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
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

    std::function<void(Percent)> finishUpProgress_;
    // Last, so that it goes first: no result reaches a member that has gone.
    DeviceStepQueue<Step> steps_;
};

}  // namespace kelo
