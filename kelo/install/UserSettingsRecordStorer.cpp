#include "kelo/install/UserSettingsRecordStorer.h"

#include <QDebug>

#include <stdexcept>


namespace kelo {

namespace {

constexpr int STORE_ATTEMPTS = 10;
constexpr std::int64_t STORE_TIMEOUT_MS = 1000;
constexpr std::int64_t RESET_TIMEOUT_MS = 1000;

}  // namespace

UserSettingsRecordStorer::UserSettingsRecordStorer(std::uint16_t bootloaderProductType,
                                                   std::uint16_t applicationProductType)
    : bootloaderProductType_(bootloaderProductType),
      applicationProductType_(applicationProductType),
      controlCentre_(std::make_shared<vesk::zephon::ControlCentre>()),
      steps_(controlCentre_, [this](int step) { runStep(step); }),
      loginAgent_(*controlCentre_),
      settingsCoordinator_(controlCentre_, STORE_ATTEMPTS, STORE_TIMEOUT_MS, STORE_TIMEOUT_MS),
      productTypeGetter_(controlCentre_),
      resetToApplicationRequester_(controlCentre_, 1, RESET_TIMEOUT_MS, RESET_TIMEOUT_MS) {}

UserSettingsRecordStorer::~UserSettingsRecordStorer() { stop(); }

int UserSettingsRecordStorer::settingsRecordLevel(const UserSettingsRecordVersionTable& table,
                                                  const Version& version) {
    for (const auto& row : table) {
        if (row.first.contains(version)) return row.second;
    }
    return 0;
}

void UserSettingsRecordStorer::start(const UserSettingsRecordVersionTable& table, const Version& from,
                                     const Version& to, const QString& relocationKey, const QString& location,
                                     std::shared_ptr<IComponentRelocator>&& relocator,
                                     const std::function<void(bool)>& onDone,
                                     const std::function<void()>& onFailure) {
    if (!onDone || !onFailure) throw std::invalid_argument("Handler functor can not be null");
    // Only a change to a lower record level needs the record stored in the
    // older layout; this answer does not depend on a run under way.
    if (settingsRecordLevel(table, to) >= settingsRecordLevel(table, from)) {
        qDebug().noquote() << "No need to store settings going from " << toString(from) << "to" << toString(to);
        onDone(false);
        return;
    }
    if (isBusy()) {
        onFailure();
        return;
    }
    steps_.begin();
    steps_.setRelocator(std::move(relocator));
    run_ = Run{to, relocationKey, location, onDone, onFailure};
    if (!steps_.connect(location)) {
        finish(FINISH_WITH_FAILURE);
        return;
    }
    productTypeGetter_.start(steps_.pushByProductType(bootloaderProductType_, RESET_TO_APPLICATION,
                                                      applicationProductType_, LOG_IN, FINISH_WITH_FAILURE),
                             steps_.pushLater(FINISH_WITH_FAILURE));
    steps_.startTicks();
}

void UserSettingsRecordStorer::runStep(int step) {
    switch (step) {
    case RELOCATE_IN_APPLICATION:
        relocate();
        break;
    case STORE_SETTINGS:
        storeSettings();
        break;
    case LOG_IN:
        logIn();
        break;
    case RESET_TO_APPLICATION:
        resetToApplication();
        break;
    case FINISH_NOT_STORED:
    case FINISH_STORED:
    case FINISH_WITH_FAILURE:
        finish(static_cast<Step>(step));
        break;
    default:
        break;  // not a step of this machine
    }
}

void UserSettingsRecordStorer::relocate() {
    steps_.relocate(
        run_.startLocation, run_.relocationKey,
        [this](vesk::zephon::ProductTypeId productType, const QString& location) {
            // still in its bootloader: there is no application to keep settings
            if (static_cast<std::uint16_t>(productType) == bootloaderProductType_) {
                steps_.push(FINISH_NOT_STORED);
                return;
            }
            steps_.push(steps_.connect(location) ? LOG_IN : FINISH_WITH_FAILURE);
        },
        FINISH_WITH_FAILURE);
}

void UserSettingsRecordStorer::storeSettings() {
    steps_.setBusy(DeviceStepQueue::RUNNING);
    const std::uint32_t run = steps_.run();
    settingsCoordinator_.start(
        [this, run](const bool& stored) {
            if (steps_.current(run)) steps_.push(stored ? FINISH_STORED : FINISH_NOT_STORED);
        },
        steps_.pushLater(FINISH_WITH_FAILURE), run_.to);
}

void UserSettingsRecordStorer::logIn() {
    steps_.setBusy(DeviceStepQueue::RUNNING);
    loginAgent_.start(vesk::zephon::ProductTypeId{applicationProductType_}, steps_.pushLater(STORE_SETTINGS),
                      steps_.pushLater(FINISH_WITH_FAILURE));
}

void UserSettingsRecordStorer::resetToApplication() {
    steps_.setBusy(DeviceStepQueue::RUNNING);
    // The same pause as after the bootloader putter's reset: a pod still on
    // the bus would be found in its bootloader and taken for one that stayed
    // there, and a needed store skipped.
    resetToApplicationRequester_.start(steps_.pushAfterResetWait(RELOCATE_IN_APPLICATION),
                                       steps_.pushLater(FINISH_WITH_FAILURE));
}

void UserSettingsRecordStorer::stop() { steps_.end(); }

void UserSettingsRecordStorer::finish(Step step) {
    const Run run = std::move(run_);
    run_ = Run{};
    stop();
    switch (step) {
    case FINISH_STORED:
        run.onDone(true);
        return;
    case FINISH_NOT_STORED:
        run.onDone(false);
        return;
    default:
        run.onFailure();
        return;
    }
}

}  // namespace kelo
