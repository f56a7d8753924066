#include "kelo/services/TalvikComponentIdentifier.h"

#include <QDebug>

#include "kelo/device/ZephonConnection.h"
#include "kelo/services/DetectorRecordFile.h"
#include "kelo/services/IdentificationLoop.h"

namespace kelo {

TalvikComponentIdentifier::TalvikComponentIdentifier(const vesk::zephon::ProductTypeId& expectedProductType,
                                                     const std::optional<QString>& recordFilePath,
                                                     const ICustomisation* customisation,
                                                     const QString& locationPrefix)
    : expectedProductType_(expectedProductType),
      recordFilePath_(recordFilePath),
      locationPrefix_(locationPrefix),
      customisation_(customisation),
      controlCentre_(std::make_shared<vesk::zephon::ControlCentre>()),
      productTypeGetter_(controlCentre_),
      inquirer_(controlCentre_) {}

std::optional<TalvikComponentIdentity> TalvikComponentIdentifier::identify(const QString& location) {
    if (state_ == RUNNING) return std::nullopt;
    // Nothing of an earlier identification may leak into this one.
    working_ = TalvikComponentIdentity{};
    working_.detectorType = DetectorType::NONE;
    reportedProductType_ = vesk::zephon::ProductTypeId{0};

    const std::shared_ptr<ZephonConnection> connection = ZephonConnection::create(locationPrefix_ + location);
    if (!connection) {
        qDebug("Failed to establish a connection");
        state_ = FAILED;
        return std::nullopt;
    }
    connection->addControlCentre(controlCentre_);
    qDebug("Starting Identification");
    state_ = RUNNING;
    productTypeGetter_.start([this](const vesk::zephon::ProductTypeId& productType) { onProductType(productType); },
                             [this] { onFailure(); });
    runIdentificationLoop(*connection, [this] { return state_ == RUNNING; }, FirstPass::ALWAYS);
    connection->removeControlCentre(controlCentre_);

    if (state_ != IDENTIFIED) return std::nullopt;
    const std::optional<QString> name = customisation_->nameFor(working_.detectorType);
    if (!name) {
        qDebug() << "Failed to map detector type to name" << QString::fromLatin1(detectorTypeEnumName(working_.detectorType));
        return std::nullopt;
    }
    if (recordFilePath_) {
        writeDetectorRecord(*recordFilePath_, working_.serialNumber, QString::fromLatin1(RECORD_CODE), *name);
    }
    return working_;
}

void TalvikComponentIdentifier::onProductType(vesk::zephon::ProductTypeId productType) {
    reportedProductType_ = productType;
    if (productType != expectedProductType_) {
        qDebug() << "Received unsupported device product type" << productTypeText(productType);
        state_ = FAILED;
        return;
    }
    qDebug() << "Identified a supported system" << productTypeText(productType);
    inquirer_.start(productType, [this](const auto& details) { onApplication(details); }, [this] { onFailure(); });
}

void TalvikComponentIdentifier::onApplication(const TalvikZephonApplicationInquirer::ApplicationDetails& details) {
    working_.serialNumber = details.serialNumber;
    working_.hardwareRevision = details.hardwareRevision;
    working_.softwareVersion = details.softwareVersion;
    const std::optional<DetectorType> type = customisation_->detectorTypeFor(reportedProductType_, details.productModel);
    if (!type) {
        qDebug() << "Received product details do not represent a known product type "
                 << productTypeText(reportedProductType_) << unsigned{details.productModel};
        state_ = FAILED;
        return;
    }
    working_.detectorType = *type;
    working_.allComponentsValid.reset();
    if (details.validityComplete) {
        working_.allComponentsValid = customisation_->allComponentsValid(details.validFlags, details.validMask);
    }
    qDebug() << "We have identified detector with S/N" << working_.serialNumber << "as a"
             << QString::fromLatin1(detectorTypeEnumName(*type));
    state_ = IDENTIFIED;
}

void TalvikComponentIdentifier::onFailure() {
    qDebug("Identification Failed");
    state_ = FAILED;
}

}  // namespace kelo
