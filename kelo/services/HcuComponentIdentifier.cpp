#include "kelo/services/HcuComponentIdentifier.h"

#include <QDebug>

#include "kelo/device/ZephonConnection.h"
#include "kelo/services/DetectorRecordFile.h"
#include "kelo/services/IdentificationLoop.h"

namespace kelo {

HcuComponentIdentifier::HcuComponentIdentifier(const QVector<vesk::zephon::ProductTypeId>& bootloaderProductTypes,
                                               const QVector<vesk::zephon::ProductTypeId>& applicationProductTypes,
                                               const std::optional<QString>& recordFilePath, DetectorType defaultType,
                                               const ICustomisation* customisation)
    : bootloaderProductTypes_(bootloaderProductTypes),
      applicationProductTypes_(applicationProductTypes),
      recordFilePath_(recordFilePath),
      defaultType_(defaultType),
      customisation_(customisation),
      controlCentre_(std::make_shared<vesk::zephon::ControlCentre>()) {}

std::optional<HcuComponentIdentity> HcuComponentIdentifier::identify(const QString& location) {
    if (state_ == RUNNING) return std::nullopt;
    // Nothing of an earlier identification may leak into this one.
    working_ = HcuComponentIdentity{};
    reportedProductType_ = vesk::zephon::ProductTypeId{0};

    const std::shared_ptr<ZephonConnection> connection = ZephonConnection::create(location);
    if (!connection) {
        qDebug("Failed to establish a connection");
        state_ = FAILED;
        return std::nullopt;
    }
    connection->addControlCentre(controlCentre_);
    start();
    runIdentificationLoop(*connection, [this] { return state_ == RUNNING; }, FirstPass::AFTER_CHECK);
    connection->removeControlCentre(controlCentre_);
    productTypeGetter_.reset();
    bootloaderInquirer_.reset();
    applicationInquirer_.reset();

    if (state_ != IDENTIFIED) return std::nullopt;
    const std::optional<QString> name = recordNameFor(working_);
    if (!name) {
        qDebug() << "Failed to map detector type to name" << QString::fromLatin1(detectorTypeEnumName(working_.detectorType));
        return std::nullopt;
    }
    if (recordFilePath_) {
        writeDetectorRecord(*recordFilePath_, working_.serialNumber,
                            QString::number(working_.userVerificationCode.value()), *name);
    }
    return working_;
}

std::optional<QString> HcuComponentIdentifier::recordNameFor(const HcuComponentIdentity& identity) const {
    if (identity.speculative) return customisation_->speculativeNameFor(identity.detectorType);
    return customisation_->nameFor(identity.detectorType);
}

void HcuComponentIdentifier::start() {
    qDebug("Starting Identification");
    productTypeGetter_ = std::make_unique<ProductTypeGetter>(controlCentre_);
    state_ = RUNNING;
    productTypeGetter_->start([this](const vesk::zephon::ProductTypeId& productType) { onProductType(productType); },
                              [this] { onFailure(); });
}

void HcuComponentIdentifier::onProductType(vesk::zephon::ProductTypeId productType) {
    reportedProductType_ = productType;
    if (applicationProductTypes_.contains(productType)) {
        qDebug() << "Identified a supported application" << productTypeText(productType);
        applicationInquirer_ = std::make_unique<StatusReportingZephonApplicationInquirer>(controlCentre_);
        applicationInquirer_->start(productType, [this](const auto& details) { onApplication(details); },
                                    [this] { onFailure(); });
        return;
    }
    if (bootloaderProductTypes_.contains(productType)) {
        qDebug() << "Identified a supported bootloader" << productTypeText(productType);
        bootloaderInquirer_ = std::make_unique<HcuBootloaderZephonApplicationInquirer>(controlCentre_);
        bootloaderInquirer_->start([this](const auto& details) { onBootloader(details); }, [this] { onFailure(); });
        return;
    }
    qDebug() << "Received unsupported device product type" << productTypeText(productType);
    state_ = FAILED;
}

void HcuComponentIdentifier::onApplication(const StatusReportingZephonApplicationInquirer::ApplicationDetails& details) {
    working_.serialNumber = details.serialNumber;
    working_.hardwareRevision = details.hardwareRevision;
    working_.softwareVersion = details.softwareVersion;
    working_.userVerificationCode = details.userVerificationCode;
    working_.speculative = false;
    working_.productType = reportedProductType_;

    const std::optional<DetectorType> type = customisation_->detectorTypeFor(reportedProductType_, details.productModel);
    if (!type) {
        qDebug() << "Received product details do not represent a known product type "
                 << productTypeText(reportedProductType_) << unsigned{details.productModel};
        state_ = FAILED;
        return;
    }
    working_.detectorType = *type;
    if (details.validityComplete) {
        working_.componentBit1Valid = customisation_->componentBit1Valid(details.validFlags, details.validMask);
        working_.allComponentsValid = customisation_->allComponentsValid(details.validFlags, details.validMask);
    } else {
        working_.componentBit1Valid.reset();
        working_.allComponentsValid.reset();
    }
    qDebug() << "We have identified detector with S/N" << working_.serialNumber << "as a"
             << QString::fromLatin1(detectorTypeEnumName(*type));
    state_ = IDENTIFIED;
}

void HcuComponentIdentifier::onBootloader(const HcuBootloaderZephonApplicationInquirer::HcuBootloaderDetails& details) {
    // The bootloader's own version is not the application's: the identity
    // keeps no control-pod version.
    working_.serialNumber = details.serialNumber;
    working_.hardwareRevision = details.hardwareRevision;
    working_.userVerificationCode = details.userVerificationCode;
    working_.productType = reportedProductType_;

    const QString name = recordFilePath_ ? readDetectorRecord(*recordFilePath_, working_.serialNumber) : QString();
    if (!name.isEmpty()) {
        qDebug() << "Identified a device with S/N" << working_.serialNumber << "as a" << name;
        const std::optional<DetectorType> type = customisation_->detectorTypeFromName(name);
        if (!type) {
            qDebug() << "Cannot determine system type from name " << name;
            state_ = FAILED;
            return;
        }
        working_.detectorType = *type;
        working_.speculative = isSpeculativeProductKey(name);
        state_ = IDENTIFIED;
        return;
    }

    qDebug() << "Speculating device with S/N" << working_.serialNumber << "as: "
             << QString::fromLatin1(detectorTypeName(defaultType_));
    working_.detectorType = defaultType_;
    const std::optional<QString> speculativeName = customisation_->speculativeNameFor(defaultType_);
    if (!speculativeName) {
        qDebug() << "Failed to map detector type to name" << QString::fromLatin1(detectorTypeEnumName(defaultType_));
        state_ = FAILED;
        return;
    }
    // The record is written once, by identify(), under this same speculative
    // name (recordNameFor).
    working_.speculative = true;
    state_ = IDENTIFIED;
}

void HcuComponentIdentifier::onFailure() {
    qDebug("Identification Failed");
    state_ = FAILED;
}

}  // namespace kelo
