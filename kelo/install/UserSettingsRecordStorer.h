#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "kelo/core/Version.h"
#include "kelo/install/DeviceStepQueue.h"
#include "kelo/install/UserSettingsRecordVersionTable.h"
#include "kelo/services/IComponentRelocator.h"
#include "kelo/services/OperatorUserLoginAgent.h"
#include "kelo/services/ProductTypeGetter.h"
#include "kelo/services/SoftwareResetToApplicationRequester.h"
#include "kelo/services/StoreUserSettingsRecordCoordinator.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

// Before the control-pod firmware changes, has the pod store its user-settings
// record for the version about to be installed, but only when the change goes
// down in record level (Store User Settings Record, command 105):
//
//   pod in its application: log in, store
//   pod in its bootloader:  reset into the application, wait 5000 ms, find the
//                           pod again, log in, store; a pod still in its
//                           bootloader needs no store (done with false)
//
// A step machine drained by a 10 ms timer that pumps the pod's connection on
// every tick while one is held. Exactly one of onDone and onFailure follows
// every start: onDone(true) when the record was stored, onDone(false) when no
// store was needed, the pod declined, or it stayed in its bootloader.
// Destruction stops without any callback.
class UserSettingsRecordStorer {
public:
    UserSettingsRecordStorer(std::uint16_t bootloaderProductType, std::uint16_t applicationProductType);
    ~UserSettingsRecordStorer();
    UserSettingsRecordStorer(const UserSettingsRecordStorer&) = delete;
    UserSettingsRecordStorer& operator=(const UserSettingsRecordStorer&) = delete;

    // `from` is the running control-pod version, `to` the one about to be
    // installed; relocationKey (the detector's serial number) is handed
    // unchanged to the relocator. When to is not at a lower level than from,
    // onDone(false) follows at once, busy or not. Empty callbacks throw
    // std::invalid_argument; a start while running calls the new onFailure.
    void start(const UserSettingsRecordVersionTable& table, const Version& from, const Version& to,
               const QString& relocationKey, const QString& location,
               std::shared_ptr<IComponentRelocator>&& relocator, const std::function<void(bool)>& onDone,
               const std::function<void()>& onFailure);

    // Ends a run without a callback.
    void stop();

    bool isBusy() const { return steps_.isBusy(); }

private:
    enum class Step : std::uint8_t {
        RELOCATE_IN_APPLICATION,
        STORE_SETTINGS,
        LOG_IN,
        RESET_TO_APPLICATION,
        LOG_IN_AFTER_RELOCATION,
        FAIL,
        SUCCEED_STORED,
        SUCCEED_NOT_STORED,
    };
    // What start was given, kept until the store reports.
    struct Request {
        Version to;
        QString relocationKey;
        QString startLocation;
        std::function<void(bool)> onDone;
        std::function<void()> onFailure;
    };

    void runStep(Step step);
    void relocate();
    void storeSettings();
    void logIn();
    void logInAfterRelocation();
    void resetToApplication();
    enum class Outcome : std::uint8_t { STORED, NOT_STORED, FAILED };
    void finish(Outcome outcome);

    std::uint16_t bootloaderProductType_;
    std::uint16_t applicationProductType_;
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
    DeviceStepQueue<Step> steps_;
    OperatorUserLoginAgent loginAgent_;
    StoreUserSettingsRecordCoordinator settingsCoordinator_;
    ProductTypeGetter productTypeGetter_;
    SoftwareResetToApplicationRequester resetToApplicationRequester_;
    Request request_;
    // where the relocation after the reset found the pod
    QString foundLocation_;
};

}  // namespace kelo
