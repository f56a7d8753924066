/*
 * Identifies a control pod in one call that returns the result. identify() clears the working
 * identity, lets the base class run the identification with start() as its first step, and on
 * success writes the record. The steps then run by callback: start() asks for the product type,
 * and onProductType() picks the application or bootloader inquirer. onApplication() or
 * onBootloader() then fills working_ and reports the outcome to the base class through
 * identifiedAs, identified, failed, unknownProduct or unsupportedProductType. working_ and
 * reportedProductType_ are the state these steps share.
 */
#include "kelo/services/HcuComponentIdentifier.h"

#include <QDebug>

#include "kelo/services/DetectorRecordFile.h"

namespace kelo {

HcuComponentIdentifier::HcuComponentIdentifier(const QVector<vesk::zephon::ProductTypeId>& bootloaderProductTypes,
                                               const QVector<vesk::zephon::ProductTypeId>& applicationProductTypes,
                                               const std::optional<QString>& recordFilePath, DetectorType defaultType,
                                               const ICustomisation* customisation)
    : ComponentIdentifierBase(recordFilePath, FirstPass::AFTER_CHECK),
      bootloaderProductTypes_(bootloaderProductTypes),
      applicationProductTypes_(applicationProductTypes),
      defaultType_(defaultType),
      customisation_(customisation) {}

std::optional<HcuComponentIdentity> HcuComponentIdentifier::identify(const QString& location) {
    // An identification requested while one runs is refused rather than overlapping it.
    if (state() == RUNNING) return std::nullopt;
    // Nothing of an earlier identification may leak into this one.
    working_ = HcuComponentIdentity{};
    reportedProductType_ = vesk::zephon::ProductTypeId{0};

    const bool identified = runIdentification(location, [this] { start(); });
    // Released before the record is written, whether or not the run succeeded.
    productTypeGetter_.reset();
    bootloaderInquirer_.reset();
    applicationInquirer_.reset();
    if (!identified) return std::nullopt;
    if (!recordPart(working_.detectorType, recordNameFor(working_), working_.serialNumber,
                    QString::number(working_.userVerificationCode.value()))) {
        return std::nullopt;
    }
    return working_;
}

std::optional<QString> HcuComponentIdentifier::recordNameFor(const HcuComponentIdentity& identity) const {
    if (identity.speculative) return customisation_->speculativeNameFor(identity.detectorType);
    return customisation_->nameFor(identity.detectorType);
}

void HcuComponentIdentifier::start() {
    // Built on the base class's control centre; its answer goes to onProductType and any failure
    // to inquiryFailed.
    productTypeGetter_ = std::make_unique<ProductTypeGetter>(controlCentre());
    productTypeGetter_->start([this](const vesk::zephon::ProductTypeId& productType) { onProductType(productType); },
                              [this] { inquiryFailed(); });
}

void HcuComponentIdentifier::onProductType(vesk::zephon::ProductTypeId productType) {
    reportedProductType_ = productType;
    // The application list is checked first, so a product type in both lists is inquired as an
    // application.
    if (applicationProductTypes_.contains(productType)) {
        qDebug() << "Identified a supported application" << productTypeText(productType);
        applicationInquirer_ = std::make_unique<StatusReportingZephonApplicationInquirer>(controlCentre());
        applicationInquirer_->start(productType, [this](const auto& details) { onApplication(details); },
                                    [this] { inquiryFailed(); });
        return;
    }
    if (bootloaderProductTypes_.contains(productType)) {
        qDebug() << "Identified a supported bootloader" << productTypeText(productType);
        bootloaderInquirer_ = std::make_unique<HcuBootloaderZephonApplicationInquirer>(controlCentre());
        bootloaderInquirer_->start([this](const auto& details) { onBootloader(details); }, [this] { inquiryFailed(); });
        return;
    }
    // Neither list holds it: the base class is told, and no inquirer is made.
    unsupportedProductType(productType);
}

void HcuComponentIdentifier::onApplication(const StatusReportingZephonApplicationInquirer::ApplicationDetails& details) {
    working_.serialNumber = details.serialNumber;
    working_.hardwareRevision = details.hardwareRevision;
    working_.softwareVersion = details.softwareVersion;
    working_.userVerificationCode = details.userVerificationCode;
    working_.speculative = false;
    working_.productType = reportedProductType_;

    // The product type and the model reported by the application together pick the type; an
    // unknown pair stops here without identifying.
    const std::optional<DetectorType> type = customisation_->detectorTypeFor(reportedProductType_, details.productModel);
    if (!type) {
        unknownProduct(reportedProductType_, details.productModel);
        return;
    }
    working_.detectorType = *type;
    // Validity is computed only when the check completed; otherwise both values are cleared so
    // they read as unknown rather than false.
    if (details.validityComplete) {
        working_.componentBit1Valid = customisation_->componentBit1Valid(details.validFlags, details.validMask);
        working_.allComponentsValid = customisation_->allComponentsValid(details.validFlags, details.validMask);
    } else {
        working_.componentBit1Valid.reset();
        working_.allComponentsValid.reset();
    }
    identifiedAs(working_.serialNumber, *type);
}

void HcuComponentIdentifier::onBootloader(const HcuBootloaderZephonApplicationInquirer::HcuBootloaderDetails& details) {
    // The bootloader's own version is not the application's: the identity
    // keeps no control-pod version.
    working_.serialNumber = details.serialNumber;
    working_.hardwareRevision = details.hardwareRevision;
    working_.userVerificationCode = details.userVerificationCode;
    working_.productType = reportedProductType_;

    // Without a record file, or with no entry for this serial number, the name is empty and the
    // default type is assumed below.
    const QString name = recordFilePath() ? readDetectorRecord(*recordFilePath(), working_.serialNumber) : QString();
    if (!name.isEmpty()) {
        qDebug() << "Identified a device with S/N" << working_.serialNumber << "as a" << name;
        const std::optional<DetectorType> type = customisation_->detectorTypeFromName(name);
        if (!type) {
            qDebug() << "Cannot determine system type from name " << name;
            failed();
            return;
        }
        working_.detectorType = *type;
        // A record name that was itself an assumption keeps the identity speculative.
        working_.speculative = isSpeculativeProductKey(name);
        identified();
        return;
    }

    qDebug() << "Speculating device with S/N" << working_.serialNumber << "as: "
             << QString::fromLatin1(detectorTypeName(defaultType_));
    working_.detectorType = defaultType_;
    const std::optional<QString> speculativeName = customisation_->speculativeNameFor(defaultType_);
    // Checked now so that identify() later has a name to record for the assumed type; without one,
    // the identification fails here.
    if (!speculativeName) {
        qDebug() << "Failed to map detector type to name" << QString::fromLatin1(detectorTypeEnumName(defaultType_));
        failed();
        return;
    }
    // The record is written once, by identify(), under this same speculative
    // name (recordNameFor).
    working_.speculative = true;
    identified();
}

}  // namespace kelo
