/*
 * Stores the pod's user-settings record as a queue of steps. start checks whether a store is
 * needed, opens the connection and asks for the product type, whose answer pushes the first step.
 * runStep hands each step to its service, and each service reports by pushing the next step. From
 * the bootloader the order is reset, relocation and login after relocation; from the application
 * it is login, then store, then one of the three finishing steps. request_ keeps start's arguments
 * across the steps until finish takes them.
 */
#include "kelo/install/UserSettingsRecordStorer.h"

#include <QDebug>

#include <stdexcept>

#include "kelo/install/ExchangeTimings.h"

namespace kelo {

namespace {

// Passed to the store coordinator as attempts, then first and resend time-outs, both 1000 ms.
constexpr int STORE_ATTEMPTS = 10;
constexpr std::int64_t STORE_TIMEOUT_MS = 1000;

}  // namespace

// Members are built in declaration order, so controlCentre_ exists before steps_ and the services
// are handed it; loginAgent_ keeps only a reference to it.
UserSettingsRecordStorer::UserSettingsRecordStorer(std::uint16_t bootloaderProductType,
                                                   std::uint16_t applicationProductType)
    : bootloaderProductType_(bootloaderProductType),
      applicationProductType_(applicationProductType),
      controlCentre_(std::make_shared<vesk::zephon::ControlCentre>()),
      steps_(controlCentre_, [this](Step step) { runStep(step); }, AttachedConnection::FailureLog::PLAIN),
      loginAgent_(*controlCentre_),
      settingsCoordinator_(controlCentre_, STORE_ATTEMPTS, STORE_TIMEOUT_MS, STORE_TIMEOUT_MS),
      productTypeGetter_(controlCentre_),
      resetToApplicationRequester_(controlCentre_, RESET_EXCHANGE.attempts, RESET_EXCHANGE.firstTimeoutMs,
                                   RESET_EXCHANGE.resendTimeoutMs) {}

UserSettingsRecordStorer::~UserSettingsRecordStorer() { stop(); }

void UserSettingsRecordStorer::start(const UserSettingsRecordVersionTable& table, const Version& from,
                                     const Version& to, const QString& relocationKey, const QString& location,
                                     std::shared_ptr<IComponentRelocator>&& relocator,
                                     const std::function<void(bool)>& onDone,
                                     const std::function<void()>& onFailure) {
    // The handlers are checked before anything else, so an empty one throws even when no store is
    // needed.
    if (!onDone || !onFailure) throw std::invalid_argument("Handler functor can not be null");
    // Only a change to a lower record level needs the record stored in the
    // older layout; this answer does not depend on a run under way.
    if (!settingsStoreNeeded(table, from, to)) {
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
    request_ = Request{to, relocationKey, location, onDone, onFailure};
    // A connection that cannot be opened ends the run at once, so onFailure is called before start
    // returns.
    if (!steps_.openConnection(location)) {
        finish(Outcome::FAILED);
        return;
    }
    // The product type picks the path: the bootloader type leads to RESET_TO_APPLICATION, the
    // application type to LOG_IN, any other type to FAIL; a failed read also pushes FAIL.
    productTypeGetter_.start(steps_.pushByProductType(bootloaderProductType_, Step::RESET_TO_APPLICATION,
                                                      applicationProductType_, Step::LOG_IN, Step::FAIL),
                             steps_.pushLater(Step::FAIL));
    steps_.startTicks();
}

void UserSettingsRecordStorer::runStep(Step step) {
    switch (step) {
    case Step::RELOCATE_IN_APPLICATION:
        relocate();
        break;
    case Step::STORE_SETTINGS:
        storeSettings();
        break;
    case Step::LOG_IN:
        logIn();
        break;
    case Step::RESET_TO_APPLICATION:
        resetToApplication();
        break;
    case Step::LOG_IN_AFTER_RELOCATION:
        logInAfterRelocation();
        break;
    case Step::FAIL:
        finish(Outcome::FAILED);
        break;
    case Step::SUCCEED_STORED:
        finish(Outcome::STORED);
        break;
    case Step::SUCCEED_NOT_STORED:
        finish(Outcome::NOT_STORED);
        break;
    }
}

// Searches for the pod after the reset, starting from the first location and keyed by
// relocationKey; a failed search pushes FAIL.
void UserSettingsRecordStorer::relocate() {
    steps_.relocate(
        request_.startLocation, request_.relocationKey,
        [this](vesk::zephon::ProductTypeId productType, const QString& location) {
            // still in its bootloader: there is no application to keep settings
            if (static_cast<std::uint16_t>(productType) == bootloaderProductType_) {
                steps_.push(Step::SUCCEED_NOT_STORED);
                return;
            }
            foundLocation_ = location;
            steps_.push(Step::LOG_IN_AFTER_RELOCATION);
        },
        Step::FAIL);
}

void UserSettingsRecordStorer::storeSettings() {
    // A declined store, with stored false, is still a success and ends with onDone(false).
    settingsCoordinator_.start(steps_.forThisRun([this](const bool& stored) {
                                   steps_.push(stored ? Step::SUCCEED_STORED : Step::SUCCEED_NOT_STORED);
                               }),
                               steps_.pushLater(Step::FAIL), request_.to);
}

void UserSettingsRecordStorer::logIn() {
    loginAgent_.start(vesk::zephon::ProductTypeId{applicationProductType_}, steps_.pushLater(Step::STORE_SETTINGS),
                      steps_.pushLater(Step::FAIL));
}

void UserSettingsRecordStorer::logInAfterRelocation() {
    // The pod may come back at another location after the reset, so a fresh connection is opened
    // where the relocation found it before logging in.
    if (!steps_.openConnection(foundLocation_)) {
        finish(Outcome::FAILED);
        return;
    }
    logIn();
}

void UserSettingsRecordStorer::resetToApplication() {
    // The same pause as after the bootloader putter's reset: a pod still on
    // the bus would be found in its bootloader and taken for one that stayed
    // there, and a needed store skipped.
    resetToApplicationRequester_.start(steps_.pushAfterResetWait(Step::RELOCATE_IN_APPLICATION),
                                       steps_.pushLater(Step::FAIL));
}

void UserSettingsRecordStorer::stop() { steps_.end(); }

// request_ is moved out and cleared, and the queue is ended, before any callback runs, so a
// callback that calls start again meets an idle storer and an empty request.
void UserSettingsRecordStorer::finish(Outcome outcome) {
    const Request request = std::move(request_);
    request_ = Request{};
    stop();
    switch (outcome) {
    case Outcome::STORED:
        request.onDone(true);
        return;
    case Outcome::NOT_STORED:
        request.onDone(false);
        return;
    case Outcome::FAILED:
        request.onFailure();
        return;
    }
}

}  // namespace kelo
