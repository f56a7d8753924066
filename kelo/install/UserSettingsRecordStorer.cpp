#include "kelo/install/UserSettingsRecordStorer.h"

#include <QDebug>

#include <stdexcept>

#include "kelo/core/TimeBase.h"
#include "kelo/device/ZephonConnection.h"
#include "kelo/install/EventLoopWait.h"

namespace kelo {

namespace {

constexpr int STEP_MS = 10;
constexpr int STORE_ATTEMPTS = 10;
constexpr std::int64_t STORE_TIMEOUT_MS = 1000;
constexpr int PRODUCT_TYPE_ATTEMPTS = 10;
constexpr std::int64_t PRODUCT_TYPE_FIRST_TIMEOUT_MS = 250;
constexpr std::int64_t PRODUCT_TYPE_RETRY_TIMEOUT_MS = 1000;
constexpr std::int64_t RESET_TIMEOUT_MS = 1000;

}  // namespace

UserSettingsRecordStorer::UserSettingsRecordStorer(std::uint16_t bootloaderProductType,
                                                   std::uint16_t applicationProductType)
    : bootloaderProductType_(bootloaderProductType),
      applicationProductType_(applicationProductType),
      controlCentre_(std::make_shared<vesk::zephon::ControlCentre>()),
      loginAgent_(*controlCentre_),
      settingsCoordinator_(controlCentre_, STORE_ATTEMPTS, STORE_TIMEOUT_MS, STORE_TIMEOUT_MS),
      productTypeGetter_(controlCentre_, PRODUCT_TYPE_ATTEMPTS, PRODUCT_TYPE_FIRST_TIMEOUT_MS,
                         PRODUCT_TYPE_RETRY_TIMEOUT_MS),
      resetToApplicationRequester_(controlCentre_, 1, RESET_TIMEOUT_MS, RESET_TIMEOUT_MS) {
    stepTimer_.setInterval(TimeBase::ms(STEP_MS));
}

UserSettingsRecordStorer::~UserSettingsRecordStorer() {
    *alive_ = false;
    stop();
}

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
    if (busy_ != IDLE) {
        onFailure();
        return;
    }
    relocator_ = std::move(relocator);
    ++runNumber_;
    run_ = Run{to, relocationKey, location, onDone, onFailure};
    QObject::connect(&stepTimer_, &QTimer::timeout, &stepTimer_, [this] { processSteps(); });
    if (!connectToDetector(location)) {
        finish(FINISH_WITH_FAILURE);
        return;
    }
    const std::uint32_t runNumber = runNumber_;
    productTypeGetter_.start(
        [this, runNumber](const vesk::zephon::ProductTypeId& productType) {
            if (runNumber != runNumber_) return;
            if (static_cast<std::uint16_t>(productType) == bootloaderProductType_) {
                push(RESET_TO_APPLICATION);
                return;
            }
            if (static_cast<std::uint16_t>(productType) == applicationProductType_) {
                push(LOG_IN);
                return;
            }
            qDebug().noquote() << "Invalid product type reported"
                               << QString::fromLatin1(vesk::zephon::productTypeName(productType));
            push(FINISH_WITH_FAILURE);
        },
        [this, runNumber] {
            if (runNumber == runNumber_) push(FINISH_WITH_FAILURE);
        });
    busy_ = RUNNING;
    stepTimer_.start();
}

void UserSettingsRecordStorer::processSteps() {
    if (busy_ == RUNNING && connection_) {
        // held for the pump: a callback may release the member
        const std::shared_ptr<ZephonConnection> connection = connection_;
        const std::shared_ptr<bool> alive = alive_;
        connection->process();
        if (!*alive) return;
    }
    const std::uint32_t runNumber = runNumber_;
    while (!steps_.empty() && runNumber == runNumber_) {
        const int step = steps_.front();
        steps_.pop_front();
        const std::shared_ptr<bool> alive = alive_;
        runStep(step);
        if (!*alive) return;
    }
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
    releaseConnection();
    busy_ = RELOCATING;
    if (!relocator_) {
        push(FINISH_WITH_FAILURE);
        return;
    }
    const std::uint32_t runNumber = runNumber_;
    relocator_->relocate(
        run_.startLocation, run_.relocationKey,
        [this, runNumber](vesk::zephon::ProductTypeId productType, const QString& location) {
            if (runNumber != runNumber_) return;
            // still in its bootloader: there is no application to keep settings
            if (static_cast<std::uint16_t>(productType) == bootloaderProductType_) {
                push(FINISH_NOT_STORED);
                return;
            }
            push(connectToDetector(location) ? LOG_IN : FINISH_WITH_FAILURE);
        },
        [this, runNumber] {
            if (runNumber == runNumber_) push(FINISH_WITH_FAILURE);
        });
}

void UserSettingsRecordStorer::storeSettings() {
    busy_ = RUNNING;
    const std::uint32_t runNumber = runNumber_;
    settingsCoordinator_.start(
        [this, runNumber](const bool& stored) {
            if (runNumber == runNumber_) push(stored ? FINISH_STORED : FINISH_NOT_STORED);
        },
        [this, runNumber] {
            if (runNumber == runNumber_) push(FINISH_WITH_FAILURE);
        },
        run_.to);
}

void UserSettingsRecordStorer::logIn() {
    busy_ = RUNNING;
    const std::uint32_t runNumber = runNumber_;
    loginAgent_.start(
        vesk::zephon::ProductTypeId{applicationProductType_},
        [this, runNumber] {
            if (runNumber == runNumber_) push(STORE_SETTINGS);
        },
        [this, runNumber] {
            if (runNumber == runNumber_) push(FINISH_WITH_FAILURE);
        });
}

void UserSettingsRecordStorer::resetToApplication() {
    busy_ = RUNNING;
    const std::uint32_t runNumber = runNumber_;
    const std::shared_ptr<bool> alive = alive_;
    resetToApplicationRequester_.start(
        [this, runNumber, alive] {
            if (runNumber != runNumber_) return;
            // The same pause as after the bootloader putter's reset: a pod
            // still on the bus would be found in its bootloader and taken
            // for one that stayed there, and a needed store skipped.
            waitProcessingEvents(POD_RESET_WAIT_MS);
            if (!*alive || runNumber != runNumber_) return;
            push(RELOCATE_IN_APPLICATION);
        },
        [this, runNumber] {
            if (runNumber == runNumber_) push(FINISH_WITH_FAILURE);
        });
}

bool UserSettingsRecordStorer::connectToDetector(const QString& location) {
    location_ = location;
    releaseConnection();
    connection_ = ZephonConnection::create(location);
    if (!connection_) {
        qDebug().noquote() << "Failed to establish connection to" << location;
        return false;
    }
    connection_->addControlCentre(controlCentre_);
    return true;
}

void UserSettingsRecordStorer::releaseConnection() {
    if (connection_) connection_->removeControlCentre(controlCentre_);
    connection_.reset();
}

void UserSettingsRecordStorer::stop() {
    stepTimer_.stop();
    QObject::disconnect(&stepTimer_, &QTimer::timeout, nullptr, nullptr);
    if (busy_ == RELOCATING && relocator_) relocator_->cancel();
    releaseConnection();
    relocator_.reset();
    steps_.clear();
    busy_ = IDLE;
    ++runNumber_;
}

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
