#include "kelo/app/FirmwareUpdateStateMachine.h"

#include "kelo/app/ElapsedTimerClock.h"
#include "kelo/app/MonotonicClock.h"
#include "kelo/catalogue/FirmwareCatalog.h"
#include "kelo/catalogue/FirmwareDownloader.h"
#include "kelo/catalogue/ISystemUpdate.h"
#include "kelo/catalogue/RemoteFirmwareLocator.h"
#include "kelo/install/DetectorUpdater.h"
#include "kelo/install/UpdaterStatus.h"
#include "kelo/services/ISystemIdentity.h"

namespace kelo {

const char* FirmwareUpdateStateMachine::stateIdentifier(unsigned int) { return "?INVALID_STATE?"; }
const char* FirmwareUpdateStateMachine::stateDisplayName(unsigned int) { return "Invalid Firmware Update State"; }

FirmwareUpdateStateMachine::FirmwareUpdateStateMachine(FirmwareCatalog& catalog, QObject* parent)
    : FirmwareUpdateStateMachine(catalog, std::make_shared<ElapsedTimerClock>(), parent) {}

FirmwareUpdateStateMachine::FirmwareUpdateStateMachine(FirmwareCatalog& catalog,
                                                       std::shared_ptr<const MonotonicClock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), catalog_(catalog) {}

FirmwareUpdateStateMachine::~FirmwareUpdateStateMachine() = default;

void FirmwareUpdateStateMachine::poll() {}
void FirmwareUpdateStateMachine::startDetectorSearch() {}
bool FirmwareUpdateStateMachine::selectFirmware(const ComponentVersionMap&) { return false; }
bool FirmwareUpdateStateMachine::selectLatestFirmware() { return false; }
std::vector<FirmwareUpdateStateMachine::AvailableFirmware> FirmwareUpdateStateMachine::availableFirmware() const {
    return {};
}
FirmwareUpdateStateMachine::AvailableFirmware FirmwareUpdateStateMachine::latestAvailableFirmware() const { return {}; }
bool FirmwareUpdateStateMachine::isDetectorVersionSupported(const ISystemIdentity&) const { return true; }
bool FirmwareUpdateStateMachine::isFirmwareVersionSupported(const AvailableFirmware&) const { return false; }

}  // namespace kelo
