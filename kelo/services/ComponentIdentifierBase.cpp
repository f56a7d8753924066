/*
 * Runs one identification synchronously. It opens the connection, calls the identifier's start,
 * then alternates processEvents and connection_.process() until an ending method moves state_ off
 * RUNNING. The ending methods only log and set state_; the loop reads it after every pass.
 */
#include "kelo/services/ComponentIdentifierBase.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include "kelo/core/TimeBase.h"
#include "kelo/services/DetectorRecordFile.h"
#include "kelo/services/ProductTypeGetter.h"

namespace kelo {

namespace {
constexpr int YIELD_MS = 1;
}  // namespace

ComponentIdentifierBase::ComponentIdentifierBase(const std::optional<QString>& recordFilePath, FirstPass firstPass)
    : recordFilePath_(recordFilePath),
      firstPass_(firstPass),
      controlCentre_(std::make_shared<vesk::zephon::ControlCentre>()),
      connection_(controlCentre_, AttachedConnection::FailureLog::SILENT) {}

ComponentIdentifierBase::~ComponentIdentifierBase() = default;

bool ComponentIdentifierBase::runIdentification(const QString& location, const std::function<void()>& start) {
    if (!connection_.open(location)) {
        qDebug("Failed to establish a connection");
        // start is never called here; state() then reads FAILED.
        state_ = FAILED;
        return false;
    }
    qDebug("Starting Identification");
    state_ = RUNNING;
    start();
    // With AFTER_CHECK, a start that already ended the identification skips the loop; with ALWAYS,
    // at least one pass of events and pumping runs.
    if (firstPass_ == FirstPass::ALWAYS || state_ == RUNNING) {
        for (;;) {
            QCoreApplication::processEvents();
            connection_.process();
            // The state is checked after the pumping and before the sleep, so the pass that ends
            // the run does not sleep.
            if (state_ != RUNNING) break;
            QThread::msleep(static_cast<unsigned long>(TimeBase::ms(YIELD_MS)));
        }
    }
    // Reached after every successful open, whichever way the run ended.
    connection_.release();
    return state_ == IDENTIFIED;
}

void ComponentIdentifierBase::identifiedAs(const QString& serialNumber, DetectorType type) {
    qDebug() << "We have identified detector with S/N" << serialNumber << "as a"
             << QString::fromLatin1(detectorTypeEnumName(type));
    state_ = IDENTIFIED;
}

void ComponentIdentifierBase::unsupportedProductType(vesk::zephon::ProductTypeId productType) {
    qDebug() << "Received unsupported device product type" << productTypeText(productType);
    state_ = FAILED;
}

void ComponentIdentifierBase::unknownProduct(vesk::zephon::ProductTypeId productType, std::uint8_t model) {
    qDebug() << "Received product details do not represent a known product type " << productTypeText(productType)
             << unsigned{model};
    state_ = FAILED;
}

void ComponentIdentifierBase::inquiryFailed() {
    qDebug("Identification Failed");
    state_ = FAILED;
}

bool ComponentIdentifierBase::recordPart(DetectorType type, const std::optional<QString>& name,
                                         const QString& serialNumber, const QString& code) const {
    if (!name) {
        qDebug() << "Failed to map detector type to name" << QString::fromLatin1(detectorTypeEnumName(type));
        return false;
    }
    // Without a record path nothing is written, yet a mapped name still counts as success.
    if (recordFilePath_) writeDetectorRecord(*recordFilePath_, serialNumber, code, *name);
    return true;
}

}  // namespace kelo
