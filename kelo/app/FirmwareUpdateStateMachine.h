#pragma once

#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>
#include <vector>

#include "kelo/core/ComponentVersionMap.h"

namespace kelo {

class DetectorUpdater;
class FirmwareCatalog;
class FirmwareDownloader;
class IFirmwareCatalogFile;
class ISystemIdentity;
class ISystemUpdate;
class MonotonicClock;
class RemoteFirmwareLocator;
enum class UpdaterStatus : int;

// The update workflow of the utility: it looks for one detector on the bus,
// identifies it, lists the catalogue's firmware that fits it, lets the window
// choose a version, extracts the chosen images and hands them to the first
// detector updater that accepts them, then turns the updater's report into
// success, failure or a second attempt.
//
// It owns no window and no timer: the window calls poll on its 100 ms tick,
// calls startDetectorSearch (at start and from "TRY AGAIN") and the two
// selections, reads the queries and listens to the signals. Every step finds
// its implementations (locators, identifiers, extractors, updaters, checkers,
// parsers, remote locators) in the global registries and tries them in
// registration order.
class FirmwareUpdateStateMachine : public QObject {
    Q_OBJECT

public:
    // The values are part of the stateEntered/stateStepOk/stateStepError
    // signals, so they never change.
    enum State : unsigned int {
        IDLE = 0,
        SEARCHING_FOR_DETECTOR = 1,
        MULTIPLE_DETECTORS_FOUND = 2,
        SEARCHING_FOR_UPDATES = 3,
        NO_UPDATES_AVAILABLE = 4,
        AWAIT_FIRMWARE_SELECTION = 5,
        DOWNLOADING_FIRMWARE = 6,
        EXTRACTING_FIRMWARE = 7,
        INSTALLING_FIRMWARE = 8,
        SUCCEEDED = 9,
        CONTINUING_INCOMPLETE_UPDATE = 10,
        FAILED = 11,
    };

    // One firmware the window may offer; its versions hand the choice back.
    struct AvailableFirmware {
        ComponentVersionMap versions;
        // True when the firmware comes from a remote locator and is downloaded first.
        bool requiresDownload = false;
        // Size of the download in bytes; -1 when there is none.
        int downloadSize = -1;

        bool operator==(const AvailableFirmware& other) const {
            return versions == other.versions && requiresDownload == other.requiresDownload &&
                   downloadSize == other.downloadSize;
        }
        bool operator!=(const AvailableFirmware& other) const { return !(*this == other); }
    };

    // The identifier of a state as log lines write it ("AWAIT_FIRMWARE_SELECTION");
    // "?INVALID_STATE?" above FAILED.
    static const char* stateIdentifier(unsigned int state);
    // The display name of a state ("Awaiting Firmware Selection");
    // "Invalid Firmware Update State" above FAILED.
    static const char* stateDisplayName(unsigned int state);

    // The limit on waiting for the detector to come back after an updater
    // reported an incomplete update, before it is read through the time base.
    static constexpr int incompleteUpdateLimitMs = 10000;

    // Measures the incomplete-update wait on Qt's monotonic elapsed timer.
    explicit FirmwareUpdateStateMachine(FirmwareCatalog& catalog, QObject* parent = nullptr);
    // Measures the incomplete-update wait on the given clock.
    FirmwareUpdateStateMachine(FirmwareCatalog& catalog, std::shared_ptr<const MonotonicClock> clock,
                               QObject* parent = nullptr);
    // Releases what the machine holds; emits nothing and calls nothing else.
    ~FirmwareUpdateStateMachine() override;

    FirmwareUpdateStateMachine(const FirmwareUpdateStateMachine&) = delete;
    FirmwareUpdateStateMachine& operator=(const FirmwareUpdateStateMachine&) = delete;

    // One step of the periodic work of the current state.
    void poll();
    // (Re)starts the search from IDLE, FAILED, MULTIPLE_DETECTORS_FOUND or
    // NO_UPDATES_AVAILABLE; does nothing in the other states.
    void startDetectorSearch();
    // Chooses the listed firmware whose versions equal versions exactly; true
    // when one was chosen and the next step started.
    bool selectFirmware(const ComponentVersionMap& versions);
    // Chooses the newest listed firmware (the first of equal newest ones).
    bool selectLatestFirmware();

    // The listed firmware, in list order.
    std::vector<AvailableFirmware> availableFirmware() const;
    // The newest listed firmware; {empty map, false, -1} when there is none.
    AvailableFirmware latestAvailableFirmware() const;
    // False when a registered detector version checker finds the detector's
    // software newer than supported; true otherwise, also with no checker.
    bool isDetectorVersionSupported(const ISystemIdentity& identity) const;
    // False when a registered firmware version checker objects to the firmware
    // for the current detector, and false when there is no current detector.
    bool isFirmwareVersionSupported(const AvailableFirmware& firmware) const;

    State state() const { return state_; }
    // The detector being worked on; null when there is none.
    const ISystemIdentity* detectorIdentity() const { return detectorIdentity_.get(); }
    // The location at which the current detector was identified.
    const QString& detectorLocation() const { return detectorLocation_; }
    int readinessStatus() const { return readinessStatus_; }
    int downloadPercent() const { return downloadPercent_; }
    bool installDeterminate() const { return installDeterminate_; }
    int installPercent() const { return installPercent_; }

signals:
    // On every state change, with the new state and the message of the change
    // (empty except for failures).
    void stateEntered(uint state, const QString& message);
    // On every state change, after stateEntered.
    void stateChanged(kelo::FirmwareUpdateStateMachine::State state);
    // Before a successful state change, with the state being left.
    void stateStepOk(uint state);
    // Before a failed state change, with the state being left.
    void stateStepError(uint state);
    void downloadProgress(int percent);
    void installProgress(bool determinate, int percent);

private:
    // One listed firmware. The catalogue file, the extracted update and the
    // downloader are shared between the list and the selection.
    struct FirmwareEntry {
        std::shared_ptr<const IFirmwareCatalogFile> catalogFile;
        std::shared_ptr<const ISystemUpdate> systemUpdate;
        QSharedPointer<FirmwareDownloader> downloader;
    };

    void enterState(State next, bool ok, const QString& message);

    void searchForDetector();
    // The readiness of the current detector, from every checker that knows its type.
    void readDetectorReadiness();
    void searchForUpdates();
    void finishUpdateSearch();
    void continueIncompleteUpdate();

    void refreshAvailableFirmware();
    void startDownload(const QSharedPointer<FirmwareDownloader>& downloader);
    void extractFirmware();
    void startInstallation();

    void onSearchForUpdatesFinished();
    void onDownloaderProgressed(int percent);
    void onDownloaderFinished(bool success);
    void onUpdaterProgressed(bool determinate, int percent);
    void onUpdaterFinished(UpdaterStatus status);

    std::shared_ptr<const MonotonicClock> clock_;
    // When the updater reported an incomplete update, on clock_.
    qint64 incompleteUpdateStartMs_ = 0;
    State state_ = IDLE;
    std::unique_ptr<ISystemIdentity> detectorIdentity_;
    QString detectorLocation_;
    int readinessStatus_ = 0;
    std::vector<FirmwareEntry> firmwareEntries_;
    FirmwareEntry selectedFirmware_;
    FirmwareCatalog& catalog_;
    QTemporaryFile downloadFile_;
    QSharedPointer<RemoteFirmwareLocator> remoteLocator_;
    QSharedPointer<DetectorUpdater> activeUpdater_;
    int downloadPercent_ = 0;
    bool installDeterminate_ = false;
    int installPercent_ = 0;
    QStringList knownLocations_;
    // True while the search waits for an identifier. Identification keeps the
    // event loop running, so the window's tick and its selections can reach
    // the machine in the middle of a search; they are turned away until it
    // returns.
    bool identifying_ = false;
};

}  // namespace kelo

Q_DECLARE_METATYPE(kelo::FirmwareUpdateStateMachine::State)
Q_DECLARE_METATYPE(kelo::FirmwareUpdateStateMachine::AvailableFirmware)
