/*
 * Drives a firmware update of one detector through the states named below. Repeated calls to poll
 * run the detector search with the registered locators and identifiers. A found detector gets the
 * catalogue's firmware list and, through the first remote locator that starts a search, at most
 * one remote offer. A selection either downloads the offer into a temporary file and reads it into
 * the catalogue, or goes to extraction, then to installation by the first updater that accepts it.
 * The machine's fields carry the detector, its firmware entries and the selection between these
 * steps, and identifying_ makes ticks and selections stand aside while an identifier runs.
 */
#include "kelo/app/FirmwareUpdateStateMachine.h"

#include <QtDebug>

#include <iterator>

#include "kelo/app/DetectorReadinessChecker.h"
#include "kelo/app/ElapsedTimerClock.h"
#include "kelo/app/FirmwarePackageSources.h"
#include "kelo/app/FirmwareVersionChecker.h"
#include "kelo/app/MonotonicClock.h"
#include "kelo/catalogue/FirmwareCatalog.h"
#include "kelo/catalogue/FirmwareDownloader.h"
#include "kelo/catalogue/FirmwareFileParser.h"
#include "kelo/catalogue/FirmwareImageExtractor.h"
#include "kelo/catalogue/ISystemUpdate.h"
#include "kelo/catalogue/LegacyFirmwareCatalogFile.h"
#include "kelo/catalogue/RemoteFirmwareLocator.h"
#include "kelo/core/GlobalRegistry.h"
#include "kelo/core/TimeBase.h"
#include "kelo/device/DetectorLocator.h"
#include "kelo/install/DetectorUpdater.h"
#include "kelo/install/UpdaterStatus.h"
#include "kelo/services/DetectorIdentifier.h"
#include "kelo/services/DetectorVersionChecker.h"
#include "kelo/services/ISystemIdentity.h"

namespace kelo {

namespace {

// The two names of one state: a fixed identifier for logs and a text for display.
struct StateNames {
    const char* identifier;
    const char* displayName;
};

// Indexed by FirmwareUpdateStateMachine::State.
constexpr StateNames stateNames[] = {
    {"IDLE", "Idle"},
    {"SEARCHING_FOR_DETECTOR", "Searching For Detector"},
    {"MULTIPLE_DETECTORS_FOUND", "Multiple Detectors Found"},
    {"SEARCHING_FOR_UPDATES", "Searching For Updates"},
    {"NO_UPDATES_AVAILABLE", "No Updates Available"},
    {"AWAIT_FIRMWARE_SELECTION", "Awaiting Firmware Selection"},
    {"DOWNLOADING_FIRMWARE", "Downloading Firmware"},
    {"EXTRACTING_FIRMWARE", "Extracting Firmware"},
    {"INSTALLING_FIRMWARE", "Installing Firmware"},
    {"SUCCEEDED", "Succeeded"},
    {"CONTINUING_INCOMPLETE_UPDATE", "Continuing Incomplete Update"},
    {"FAILED", "Failed"},
};

// Sets a flag for the life of the object, so that it is cleared on every way
// out of the scope.
class ScopedFlag {
public:
    // Holds a reference to the flag, so the flag must outlive this object.
    explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    // Clears the flag to false, whatever value it had before the object set it.
    ~ScopedFlag() { flag_ = false; }
    // Copies are deleted: two objects clearing the same flag would end the guarded time early.
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
};

// What one round of identification found: the first system, where it was
// found first, and whether a second system answered too.
struct Identification {
    // Owns the first identity that answered; it stays null when nothing answered at any location.
    std::unique_ptr<ISystemIdentity> identity;
    QString location;
    // When true, identity still holds the first system, and the search stopped at the second one.
    bool multipleSystems = false;
};

// Asks every identifier at every location, until a second system answers.
// The same detector answering at another location, or to another
// identifier, stays at the location where it was found first.
Identification identifyAll(const QStringList& locations,
                           const QVector<QSharedPointer<DetectorIdentifier>>& identifiers) {
    Identification found;
    for (const auto& location : locations) {
        for (const auto& identifier : identifiers) {
            // Locations form the outer loop and identifiers the inner one, so every identifier is
            // asked at the first location before any is asked at the next.
            auto identity = identifier->identify(location);
            if (identity == nullptr) continue;
            if (found.identity == nullptr) {
                found.identity = std::move(identity);
                found.location = location;
                continue;
            }
            // With locations A and B, detector D answering at both leaves location A and no second
            // system. If E answers at B, multipleSystems is set and the walk stops there.
            if (found.identity->isSameSystem(*identity)) continue;
            found.multipleSystems = true;
            return found;
        }
    }
    return found;
}

}  // namespace

// The parameter is unsigned, so an out-of-range value from a negative int is caught too. The table
// has 12 entries, so 12 or more gives the invalid text.
const char* FirmwareUpdateStateMachine::stateIdentifier(unsigned int state) {
    if (state >= std::size(stateNames)) return "?INVALID_STATE?";
    return stateNames[state].identifier;
}

// Uses the same bounds check as stateIdentifier, with a display text for out-of-range values.
const char* FirmwareUpdateStateMachine::stateDisplayName(unsigned int state) {
    if (state >= std::size(stateNames)) return "Invalid Firmware Update State";
    return stateNames[state].displayName;
}

// Passes a null clock, which the other constructor replaces with its default.
FirmwareUpdateStateMachine::FirmwareUpdateStateMachine(FirmwareCatalog& catalog, QObject* parent)
    : FirmwareUpdateStateMachine(catalog, nullptr, parent) {}

FirmwareUpdateStateMachine::FirmwareUpdateStateMachine(FirmwareCatalog& catalog,
                                                       std::shared_ptr<const MonotonicClock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), catalog_(catalog) {
    // A caller may pass a clock it controls, such as one for tests. Null means the elapsed-timer
    // clock.
    if (clock_ == nullptr) clock_ = std::make_shared<ElapsedTimerClock>();
    // Registering the types by these names lets State and AvailableFirmware travel in queued
    // signals and QVariants.
    qRegisterMetaType<State>("kelo::FirmwareUpdateStateMachine::State");
    qRegisterMetaType<AvailableFirmware>("kelo::FirmwareUpdateStateMachine::AvailableFirmware");
}

FirmwareUpdateStateMachine::~FirmwareUpdateStateMachine() = default;

// Entering the current state again does nothing and emits no signal. Otherwise the step signal
// names the state left, then state_ changes, then stateEntered and stateChanged name the new one.
// A failed download, for example, emits stateStepError(DOWNLOADING_FIRMWARE) and then
// stateEntered(FAILED, "Download Failed").
void FirmwareUpdateStateMachine::enterState(State next, bool ok, const QString& message) {
    if (next == state_) return;
    const State left = state_;
    if (ok) {
        emit stateStepOk(left);
    } else {
        qDebug() << "Failed to enter state" << stateDisplayName(next) << "because:" << message;
        emit stateStepError(left);
    }
    state_ = next;
    emit stateEntered(next, message);
    emit stateChanged(next);
}

void FirmwareUpdateStateMachine::poll() {
    // A tick that arrives while an identifier keeps the event loop running
    // belongs to the search that is still identifying; that search decides
    // what happens next.
    if (identifying_) return;
    switch (state_) {
    case SEARCHING_FOR_DETECTOR:
    case MULTIPLE_DETECTORS_FOUND:
    case NO_UPDATES_AVAILABLE:
    case AWAIT_FIRMWARE_SELECTION:
        searchForDetector();
        return;
    case EXTRACTING_FIRMWARE:
        extractFirmware();
        return;
    case CONTINUING_INCOMPLETE_UPDATE:
        // Compares the time elapsed since the updater reported INCOMPLETE with the limit,
        // converted to the clock's milliseconds.
        if (clock_->nowMs() - incompleteUpdateStartMs_ > TimeBase::ms(incompleteUpdateLimitMs)) {
            qWarning() << "The detector did not return in time to continue the incomplete update";
            enterState(FAILED, false, "Incomplete update timed out");
        }
        // The search still runs in this tick, so a detector that shows up
        // just now is taken up from FAILED as a new search.
        searchForDetector();
        return;
    case IDLE:
    case SEARCHING_FOR_UPDATES:
    case DOWNLOADING_FIRMWARE:
    case INSTALLING_FIRMWARE:
    case SUCCEEDED:
    case FAILED:
        return;
    }
}

// Only the resting states start a search. States of an ongoing search or update ignore the
// request.
void FirmwareUpdateStateMachine::startDetectorSearch() {
    switch (state_) {
    case FAILED:
        // identify everything that is connected again, even if unchanged
        knownLocations_.clear();
        enterState(SEARCHING_FOR_DETECTOR, true, QString());
        return;
    case IDLE:
    case MULTIPLE_DETECTORS_FOUND:
    case NO_UPDATES_AVAILABLE:
        enterState(SEARCHING_FOR_DETECTOR, true, QString());
        return;
    case SEARCHING_FOR_DETECTOR:
    case SEARCHING_FOR_UPDATES:
    case AWAIT_FIRMWARE_SELECTION:
    case DOWNLOADING_FIRMWARE:
    case EXTRACTING_FIRMWARE:
    case INSTALLING_FIRMWARE:
    case SUCCEEDED:
    case CONTINUING_INCOMPLETE_UPDATE:
        return;
    }
}

// Runs on each poll in the searching and waiting states. It identifies only when the located set
// changes, then moves to the next step from what was found.
void FirmwareUpdateStateMachine::searchForDetector() {
    const auto locators = GlobalRegistry<DetectorLocator>::instance();
    if (locators.isEmpty()) {
        qDebug() << "No locators available in global registry";
        enterState(FAILED, false, "System Error");
        return;
    }
    const auto identifiers = GlobalRegistry<DetectorIdentifier>::instance();
    if (identifiers.isEmpty()) {
        qDebug() << "No identifiers available in global registry";
        enterState(FAILED, false, "System Error");
        return;
    }

    QStringList locations;
    // Locations are gathered in registry order, so the same connections in the same order compare
    // equal on the next tick.
    for (const auto& locator : locators) locations.append(locator->locate());
    // Stored before anything is identified: a tick that runs while an
    // identifier waits for its device then sees no change.
    const QStringList previousLocations = knownLocations_;
    knownLocations_ = locations;
    // An unchanged list means the same detector is still there. For example, one location found on
    // two ticks in a row makes the second tick return here without asking any identifier.
    if (locations == previousLocations) return;

    // Recorded so the check after identification can tell whether something else moved the machine
    // on while the identifiers ran.
    const State searchedIn = state_;
    Identification found;
    {
        // While the flag is set, poll, selectFirmware and selectLatestFirmware return without
        // acting.
        const ScopedFlag identifying(identifying_);
        found = identifyAll(locations, identifiers);
    }

    // Something that ran while the identifiers kept the event loop going may
    // have moved the machine on (a report of the updater, say). Only a search
    // restarted by the window is still this search's business; otherwise the
    // result is dropped, so nothing the machine now works with is replaced.
    if (state_ != searchedIn && state_ != SEARCHING_FOR_DETECTOR) {
        qDebug() << "Dropping the detector search result, the state changed to" << stateIdentifier(state_)
                 << "while identifying";
        return;
    }

    if (found.multipleSystems) {
        // With more than one detector, none is worked with, so the old identity is released.
        detectorIdentity_.reset();
        enterState(MULTIPLE_DETECTORS_FOUND, true, QString());
        return;
    }
    if (found.identity == nullptr) {
        // receivers of stateChanged still find the detector that was there
        enterState(SEARCHING_FOR_DETECTOR, true, QString());
        detectorIdentity_.reset();
        return;
    }
    // The location is taken even while awaiting a selection, so installation addresses the
    // detector where it now answers.
    detectorLocation_ = found.location;
    // Awaiting a selection, the detector under a new location (after a reset,
    // say) keeps its identity and firmware list, so the window's choices stay
    // valid.
    if (state_ == AWAIT_FIRMWARE_SELECTION) return;
    detectorIdentity_ = std::move(found.identity);
    if (state_ == CONTINUING_INCOMPLETE_UPDATE) {
        continueIncompleteUpdate();
        return;
    }
    // Readiness is read before the update search, so it is current when the firmware list is
    // offered.
    readDetectorReadiness();
    searchForUpdates();
}

// Each checker that supports the detector type is asked, and the last one's answer is kept. When
// none supports it, readinessStatus_ keeps its earlier value. The caller must have set
// detectorIdentity_ first.
void FirmwareUpdateStateMachine::readDetectorReadiness() {
    const auto readinessCheckers = GlobalRegistry<DetectorReadinessChecker>::instance();
    if (readinessCheckers.isEmpty()) {
        qDebug() << "No detector readiness checker available in global registry";
    }
    for (const auto& checker : readinessCheckers) {
        if (checker->supportsDetectorType(detectorIdentity_->detectorType())) {
            readinessStatus_ = checker->checkReadiness(detectorLocation_);
        }
    }
}

// Uses only the catalogue's firmware, with no remote search, and takes the latest entry.
// selectLatestFirmware accepts this state and starts a download for a remote entry. For a local
// one it leaves the state alone, so extraction runs here.
void FirmwareUpdateStateMachine::continueIncompleteUpdate() {
    refreshAvailableFirmware();
    if (!firmwareEntries_.empty() && selectLatestFirmware()) {
        // A remote entry has gone to its download instead.
        if (state_ == CONTINUING_INCOMPLETE_UPDATE) extractFirmware();
        return;
    }
    qWarning() << "There is no firmware to continue the incomplete update with";
    enterState(FAILED, false, "No firmware to continue the incomplete update");
}

// The catalogue list is rebuilt first, so a remote offer is checked against it. The first locator
// whose search starts is kept until searchFinished. When no search starts, the list is settled at
// once.
void FirmwareUpdateStateMachine::searchForUpdates() {
    refreshAvailableFirmware();
    const auto locators = GlobalRegistry<RemoteFirmwareLocator>::instance();
    for (const auto& locator : locators) {
        if (!locator->startSearch(*detectorIdentity_)) continue;
        remoteLocator_ = locator;
        connect(locator.data(), &RemoteFirmwareLocator::searchFinished, this,
                &FirmwareUpdateStateMachine::onSearchForUpdatesFinished);
        enterState(SEARCHING_FOR_UPDATES, true, QString());
        return;
    }
    finishUpdateSearch();
}

void FirmwareUpdateStateMachine::finishUpdateSearch() {
    if (firmwareEntries_.empty()) {
        enterState(NO_UPDATES_AVAILABLE, true, QString());
        return;
    }
    enterState(AWAIT_FIRMWARE_SELECTION, true, QString());
}

// Clearing first drops the entries of any earlier detector. Without an identity the list stays
// empty. Each catalogue file becomes a shared pointer, so a copy in selectedFirmware_ shares it
// with the list.
void FirmwareUpdateStateMachine::refreshAvailableFirmware() {
    firmwareEntries_.clear();
    if (detectorIdentity_ == nullptr) return;
    for (auto& file : catalog_.findFirmware(*detectorIdentity_)) {
        if (file == nullptr) continue;
        firmwareEntries_.push_back({std::shared_ptr<const IFirmwareCatalogFile>(std::move(file)), nullptr, nullptr});
    }
}

// The first entry whose component-version map equals the given one exactly is taken. A local entry
// only enters EXTRACTING_FIRMWARE; the next poll then extracts it.
bool FirmwareUpdateStateMachine::selectFirmware(const ComponentVersionMap& versions) {
    if (identifying_) {
        qDebug() << "Rejecting selection of firmware while a detector is being identified";
        return false;
    }
    if (state_ != AWAIT_FIRMWARE_SELECTION) {
        qDebug() << "Rejecting selection of firmware when not in" << stateIdentifier(state_);
        return false;
    }
    for (const auto& entry : firmwareEntries_) {
        if (entry.catalogFile->componentVersions() != versions) continue;
        selectedFirmware_ = entry;
        if (entry.downloader != nullptr) {
            startDownload(entry.downloader);
        } else {
            enterState(EXTRACTING_FIRMWARE, true, QString());
        }
        return true;
    }
    qInfo() << "Rejecting selecting FW version as we don't know about it";
    return false;
}

// Only a strictly greater version replaces the best so far, so among equal ones the earliest entry
// wins. With versions 1.0, 2.0 and a second 2.0, the first 2.0 is chosen.
bool FirmwareUpdateStateMachine::selectLatestFirmware() {
    if (identifying_) {
        qDebug() << "Rejecting selection of latest firmware while a detector is being identified";
        return false;
    }
    if (state_ != AWAIT_FIRMWARE_SELECTION && state_ != CONTINUING_INCOMPLETE_UPDATE) {
        qDebug() << "Rejecting selection of latest firmware when in" << stateIdentifier(state_);
        return false;
    }
    if (firmwareEntries_.empty()) {
        qInfo() << "Can't select latest firmware, because we don't know of any firmware";
        return false;
    }
    const FirmwareEntry* best = &firmwareEntries_.front();
    for (const auto& entry : firmwareEntries_) {
        if (compareComponentVersions(entry.catalogFile->componentVersions(), best->catalogFile->componentVersions()) >
            0) {
            best = &entry;
        }
    }
    selectedFirmware_ = *best;
    qDebug() << "Fulfilling request to select latest version";
    if (selectedFirmware_.downloader != nullptr) {
        startDownload(selectedFirmware_.downloader);
        return true;
    }
    // When continuing an incomplete update the search extracts at once itself.
    if (state_ != CONTINUING_INCOMPLETE_UPDATE) enterState(EXTRACTING_FIRMWARE, true, QString());
    return true;
}

// The temporary file is opened only to create it and fix its name, then closed, so the downloader
// can write to that path. The connections are made before the download starts, so no report can
// arrive unheard.
void FirmwareUpdateStateMachine::startDownload(const QSharedPointer<FirmwareDownloader>& downloader) {
    if (!downloadFile_.open()) {
        enterState(FAILED, false, "Failed to create temporary file for download. Permissions?");
        return;
    }
    downloadFile_.close();
    // The same offer may be chosen again after a failure; one connection is
    // enough for it to report once.
    connect(downloader.data(), &FirmwareDownloader::downloadProgress, this,
            &FirmwareUpdateStateMachine::onDownloaderProgressed, Qt::UniqueConnection);
    connect(downloader.data(), &FirmwareDownloader::finished, this, &FirmwareUpdateStateMachine::onDownloaderFinished,
            Qt::UniqueConnection);
    downloader->targetPath = downloadFile_.fileName();
    downloader->startDownload();
    enterState(DOWNLOADING_FIRMWARE, true, QString());
}

// Kept so the percentage can be read later as well as received through the signal.
void FirmwareUpdateStateMachine::onDownloaderProgressed(int percent) {
    downloadPercent_ = percent;
    emit downloadProgress(percent);
}

// The downloaded file goes through the normal file path into the catalogue. A file with no image
// set, or one whose image sets were not all taken in, fails the update. The offer's placeholder
// catalogue file is then replaced by the catalogued one with the same component versions; if none
// matches, it stays as it was.
void FirmwareUpdateStateMachine::onDownloaderFinished(bool success) {
    if (selectedFirmware_.downloader != nullptr) {
        selectedFirmware_.downloader.reset();
    } else {
        qCritical() << "Logic error. Selected firmware doesn't have associated downloader, when it should";
    }
    if (!success) {
        qWarning() << "Download Failed";
        enterState(FAILED, false, "Download Failed");
        return;
    }
    const auto failDownload = [this](const QString& message) {
        qWarning() << message;
        enterState(FAILED, false, message);
    };

    // Checked apart, so an empty registry is not reported as a file holding no firmware.
    if (GlobalRegistry<FirmwareFileParser>::instance().isEmpty()) {
        failDownload("No firmware file parser registered");
        return;
    }
    // A parser that fails on the file counts as one that found nothing in it.
    FirmwareFileAddition addition;
    const int added = addFirmwareFile(downloadFile_.fileName(), catalog_, addition);
    if (addition.found == 0) {
        failDownload("No firmwares found in the downloaded file");
        return;
    }
    if (added < addition.found) {
        failDownload("Failed to add downloaded firmware to catalog");
        return;
    }
    std::vector<std::unique_ptr<const IFirmwareCatalogFile>> catalogued;
    // Without an identity the list stays empty, and the update fails as if nothing had been
    // catalogued.
    if (detectorIdentity_ != nullptr) catalogued = catalog_.findFirmware(*detectorIdentity_);
    if (catalogued.empty()) {
        failDownload("Firmware downloaded for detector is not available in catalog");
        return;
    }
    const ComponentVersionMap selectedVersions =
        selectedFirmware_.catalogFile != nullptr ? selectedFirmware_.catalogFile->componentVersions()
                                                 : ComponentVersionMap();
    for (auto& file : catalogued) {
        if (file == nullptr || file->componentVersions() != selectedVersions) continue;
        selectedFirmware_.catalogFile = std::move(file);
        break;
    }
    enterState(EXTRACTING_FIRMWARE, true, QString());
}

// A finish that arrives after the locator was let go is ignored. The result is taken before
// disconnecting, so the locator is left with nothing pending.
void FirmwareUpdateStateMachine::onSearchForUpdatesFinished() {
    if (remoteLocator_ == nullptr) return;
    std::unique_ptr<FirmwareDownloader> result = remoteLocator_->takeResult();
    disconnect(remoteLocator_.data(), nullptr, this, nullptr);
    remoteLocator_.reset();

    if (result == nullptr) {
        qInfo() << "Search for updates yielded no results";
        finishUpdateSearch();
        return;
    }
    const Version version1 = result->componentVersion1();
    const Version version0 = result->componentVersion0();
    const Version version2 = result->componentVersion2();
    bool known = false;
    // An offer is known when any local entry has the same version in component 1. Components 0 and
    // 2 are not compared. A known offer is dropped, and its downloader is destroyed with result.
    for (const auto& entry : firmwareEntries_) {
        if (entry.catalogFile->componentVersions().value(1, Version()) == version1) known = true;
    }
    if (!known) {
        const int detectorType = detectorIdentity_ != nullptr ? int{detectorIdentity_->detectorType()} : int{NONE};
        // The offer is a placeholder catalogue file with only the three component versions and the
        // detector type, so the window can list it beside local entries.
        auto offer = std::make_shared<const LegacyFirmwareCatalogFile>(
            QString(), detectorType, ComponentVersionMap{{0, version0}, {1, version1}, {2, version2}}, Version(),
            QString());
        // Ownership moves from the unique pointer into the shared one, which the entry and a later
        // selection share.
        firmwareEntries_.push_back({std::move(offer), nullptr, QSharedPointer<FirmwareDownloader>(result.release())});
    }
    finishUpdateSearch();
}

// The first extractor that returns an update wins. A null catalogue file, or no extractor
// producing anything, ends as an invalid file.
void FirmwareUpdateStateMachine::extractFirmware() {
    const auto extractors = GlobalRegistry<FirmwareImageExtractor>::instance();
    if (extractors.isEmpty()) {
        enterState(FAILED, false, "System Error");
        return;
    }
    if (selectedFirmware_.catalogFile != nullptr) {
        for (const auto& extractor : extractors) {
            selectedFirmware_.systemUpdate = extractor->extract(*selectedFirmware_.catalogFile);
            if (selectedFirmware_.systemUpdate == nullptr) continue;
            startInstallation();
            return;
        }
    }
    enterState(FAILED, false, "Invalid Firmware File");
}

void FirmwareUpdateStateMachine::startInstallation() {
    const auto updaters = GlobalRegistry<DetectorUpdater>::instance();
    if (updaters.isEmpty()) {
        qDebug() << "There are no detecor updaters in the global registry. Config error?";
        enterState(FAILED, false, "System Error");
        return;
    }
    // An updater that reported an incomplete update has ended its
    // installation but is still connected; it is let go now, so that it is
    // connected once if it takes the continuation too.
    if (activeUpdater_ != nullptr) {
        disconnect(activeUpdater_.data(), nullptr, this, nullptr);
        activeUpdater_.reset();
    }
    if (detectorIdentity_ != nullptr) {
        for (const auto& updater : updaters) {
            // The first updater that accepts the detector, location and update becomes the active
            // one. Only that updater is connected, so the others' reports are not heard.
            if (!updater->startUpdate(*detectorIdentity_, detectorLocation_, *selectedFirmware_.systemUpdate)) continue;
            qDebug() << "Async update process starting";
            activeUpdater_ = updater;
            connect(updater.data(), &DetectorUpdater::finished, this, &FirmwareUpdateStateMachine::onUpdaterFinished);
            connect(updater.data(), &DetectorUpdater::updateProgress, this,
                    &FirmwareUpdateStateMachine::onUpdaterProgressed);
            enterState(INSTALLING_FIRMWARE, true, QString());
            return;
        }
    }
    qWarning() << "There were no updaters capable of updating detector at" << detectorLocation_;
    enterState(FAILED, false, "No capable updaters");
}

// Stored, like the download percentage, so the last report can be read later.
void FirmwareUpdateStateMachine::onUpdaterProgressed(bool determinate, int percent) {
    installDeterminate_ = determinate;
    installPercent_ = percent;
    emit installProgress(determinate, percent);
}

// An INCOMPLETE status records the time and waits for the detector's return, checked in poll
// against the limit. Every other status lets the updater go first, then decides the end state.
void FirmwareUpdateStateMachine::onUpdaterFinished(UpdaterStatus status) {
    if (status == UpdaterStatus::INCOMPLETE) {
        // The updater stays until the continuation starts the next installation.
        incompleteUpdateStartMs_ = clock_->nowMs();
        enterState(CONTINUING_INCOMPLETE_UPDATE, true, QString());
        return;
    }
    if (activeUpdater_ != nullptr) {
        disconnect(activeUpdater_.data(), nullptr, this, nullptr);
        activeUpdater_.reset();
    }
    switch (status) {
    case UpdaterStatus::SUCCESS: {
        // Without an identity the type counts as NONE, so it takes the ordinary success path.
        const int type = detectorIdentity_ != nullptr ? int{detectorIdentity_->detectorType()} : int{NONE};
        // These detectors come back as a different device after their update
        // and are identified afresh.
        if (type == BRNK_CB_NO_APP || type == BRNK_UIM_NO_APP) {
            enterState(SEARCHING_FOR_DETECTOR, true, QString());
            return;
        }
        enterState(SUCCEEDED, true, QString());
        return;
    }
    case UpdaterStatus::FAILURE:
        qWarning() << "The firmware installation process failed";
        enterState(FAILED, false, "Error while updating");
        return;
    case UpdaterStatus::INCOMPLETE:
    default:
        // Only a success may end in success; a report the machine does not
        // know is taken as a failure.
        qWarning() << "The firmware installation process ended with the unknown status" << static_cast<int>(status);
        enterState(FAILED, false, "Error while updating");
        return;
    }
}

// One item per entry in list order. Local entries report no download and a size of -1; an offer
// reports its downloader's size.
std::vector<FirmwareUpdateStateMachine::AvailableFirmware> FirmwareUpdateStateMachine::availableFirmware() const {
    std::vector<AvailableFirmware> result;
    result.reserve(firmwareEntries_.size());
    for (const auto& entry : firmwareEntries_) {
        AvailableFirmware firmware;
        firmware.versions = entry.catalogFile->componentVersions();
        firmware.requiresDownload = entry.downloader != nullptr;
        firmware.downloadSize = entry.downloader != nullptr ? entry.downloader->downloadSize() : -1;
        result.push_back(firmware);
    }
    return result;
}

// Starts from a default-constructed AvailableFirmware and keeps only entries that compare strictly
// greater. With no entries, or none greater than that default, the default is returned.
FirmwareUpdateStateMachine::AvailableFirmware FirmwareUpdateStateMachine::latestAvailableFirmware() const {
    AvailableFirmware latest;
    for (const auto& firmware : availableFirmware()) {
        if (compareComponentVersions(firmware.versions, latest.versions) > 0) latest = firmware;
    }
    return latest;
}

// A single UNSUPPORTED answer decides. With no checkers registered, every detector counts as
// supported.
bool FirmwareUpdateStateMachine::isDetectorVersionSupported(const ISystemIdentity& identity) const {
    const auto checkers = GlobalRegistry<DetectorVersionChecker>::instance();
    for (const auto& checker : checkers) {
        if (checker->checkSupport(identity) == DetectorVersionChecker::UNSUPPORTED) return false;
    }
    return true;
}

// Without a detector nothing is supported. With no checkers registered, every firmware is.
bool FirmwareUpdateStateMachine::isFirmwareVersionSupported(const AvailableFirmware& firmware) const {
    if (detectorIdentity_ == nullptr) return false;
    const auto checkers = GlobalRegistry<FirmwareVersionChecker>::instance();
    for (const auto& checker : checkers) {
        if (checker->check(detectorIdentity_->detectorType(), firmware) == FirmwareVersionChecker::NOT_SUPPORTED) {
            return false;
        }
    }
    return true;
}

}  // namespace kelo
