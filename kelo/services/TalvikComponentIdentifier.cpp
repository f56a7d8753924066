/*
 * Identifies a sub-system in two stages inside the base's runIdentification. The product type
 * getter checks the reported type against the expected one, then the application inquirer reads
 * the details. The customisation turns those details into a detector type and a validity result.
 * The result builds up in working_, which is reset on each call, and is recorded in the record
 * file before identify() returns it.
 */
#include "kelo/services/TalvikComponentIdentifier.h"

#include <QDebug>

namespace kelo {

TalvikComponentIdentifier::TalvikComponentIdentifier(const vesk::zephon::ProductTypeId& expectedProductType,
                                                     const std::optional<QString>& recordFilePath,
                                                     const ICustomisation* customisation,
                                                     const QString& locationPrefix)
    : ComponentIdentifierBase(recordFilePath, FirstPass::ALWAYS),
      expectedProductType_(expectedProductType),
      locationPrefix_(locationPrefix),
      customisation_(customisation),
      productTypeGetter_(controlCentre()),
      inquirer_(controlCentre()) {}

std::optional<TalvikComponentIdentity> TalvikComponentIdentifier::identify(const QString& location) {
    // A call made while an identification is running returns empty and leaves that run untouched.
    if (state() == RUNNING) return std::nullopt;
    // Nothing of an earlier identification may leak into this one.
    working_ = TalvikComponentIdentity{};
    working_.detectorType = DetectorType::NONE;
    reportedProductType_ = vesk::zephon::ProductTypeId{0};

    // The prefix is put in front here, so callers pass the pod's own location. The lambda only
    // starts the first stage; the callbacks below chain the rest.
    const bool identified = runIdentification(locationPrefix_ + location, [this] {
        productTypeGetter_.start(
            [this](const vesk::zephon::ProductTypeId& productType) { onProductType(productType); },
            [this] { inquiryFailed(); });
    });
    if (!identified) return std::nullopt;
    // An identification that succeeded but could not be recorded still returns empty.
    if (!recordPart(working_.detectorType, customisation_->nameFor(working_.detectorType), working_.serialNumber,
                    QString::fromLatin1(RECORD_CODE))) {
        return std::nullopt;
    }
    return working_;
}

void TalvikComponentIdentifier::onProductType(vesk::zephon::ProductTypeId productType) {
    // Kept for onApplication, which needs the type together with the model to choose a detector
    // type.
    reportedProductType_ = productType;
    if (productType != expectedProductType_) {
        unsupportedProductType(productType);
        return;
    }
    qDebug() << "Identified a supported system" << productTypeText(productType);
    inquirer_.start(productType, [this](const auto& details) { onApplication(details); }, [this] { inquiryFailed(); });
}

void TalvikComponentIdentifier::onApplication(const TalvikZephonApplicationInquirer::ApplicationDetails& details) {
    working_.serialNumber = details.serialNumber;
    working_.hardwareRevision = details.hardwareRevision;
    working_.softwareVersion = details.softwareVersion;
    // A type and model pair the customisation does not map ends the identification as an unknown
    // product.
    const std::optional<DetectorType> type = customisation_->detectorTypeFor(reportedProductType_, details.productModel);
    if (!type) {
        unknownProduct(reportedProductType_, details.productModel);
        return;
    }
    working_.detectorType = *type;
    // Validity stays unset unless the inquirer completed its validity polls, so an incomplete read
    // gives no value rather than false.
    working_.allComponentsValid.reset();
    if (details.validityComplete) {
        working_.allComponentsValid = customisation_->allComponentsValid(details.validFlags, details.validMask);
    }
    identifiedAs(working_.serialNumber, *type);
}

}  // namespace kelo
