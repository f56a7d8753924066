#pragma once

#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>
#include <optional>

#include "kelo/core/DetectorType.h"
#include "kelo/services/ComponentIdentifierBase.h"
#include "kelo/services/HcuBootloaderZephonApplicationInquirer.h"
#include "kelo/services/HcuComponentIdentity.h"
#include "kelo/services/ProductTypeGetter.h"
#include "kelo/services/StatusReportingZephonApplicationInquirer.h"
#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

// Identifies the control pod at a location: opens a connection, asks the
// product type, lets the inquirer for the pod's application or bootloader
// read its details, and turns them into a component identity. A pod met in
// its bootloader does not report its model: the model comes from the
// detector record file by serial number, or is assumed (the default type,
// marked speculative). A successful identification is recorded in the
// record file, when one is given. The getter and the inquirers are made for
// each identification and destroyed at its end.
class HcuComponentIdentifier : public ComponentIdentifierBase {
public:
    // What depends on the detector family.
    class ICustomisation {
    public:
        // The detector type of a pod that reported this product type and
        // model from its application.
        virtual std::optional<DetectorType> detectorTypeFor(vesk::zephon::ProductTypeId productType,
                                                            std::uint8_t model) const = 0;
        // The detector type a record name stands for.
        virtual std::optional<DetectorType> detectorTypeFromName(const QString& name) const = 0;
        virtual bool componentBit1Valid(std::uint32_t validFlags, std::uint32_t validMask) const = 0;
        virtual bool allComponentsValid(std::uint32_t validFlags, std::uint32_t validMask) const = 0;
        // The record name of a detector type, and the one written when the
        // type was assumed.
        virtual std::optional<QString> nameFor(DetectorType type) const = 0;
        virtual std::optional<QString> speculativeNameFor(DetectorType type) const = 0;
        virtual ~ICustomisation() = default;
    };

    // The customisation is not owned and must outlive the identifier.
    HcuComponentIdentifier(const QVector<vesk::zephon::ProductTypeId>& bootloaderProductTypes,
                           const QVector<vesk::zephon::ProductTypeId>& applicationProductTypes,
                           const std::optional<QString>& recordFilePath, DetectorType defaultType,
                           const ICustomisation* customisation);
    HcuComponentIdentifier(const HcuComponentIdentifier&) = delete;
    HcuComponentIdentifier& operator=(const HcuComponentIdentifier&) = delete;

    // The control pod's identity; empty when it could not be identified.
    std::optional<HcuComponentIdentity> identify(const QString& location);

private:
    void start();
    void onProductType(vesk::zephon::ProductTypeId productType);
    void onApplication(const StatusReportingZephonApplicationInquirer::ApplicationDetails& details);
    void onBootloader(const HcuBootloaderZephonApplicationInquirer::HcuBootloaderDetails& details);
    // The record name written at the end: an assumed type keeps its
    // speculative name, so the next identification still knows it is a guess.
    std::optional<QString> recordNameFor(const HcuComponentIdentity& identity) const;

    QVector<vesk::zephon::ProductTypeId> bootloaderProductTypes_;
    QVector<vesk::zephon::ProductTypeId> applicationProductTypes_;
    DetectorType defaultType_;
    const ICustomisation* customisation_;
    std::unique_ptr<ProductTypeGetter> productTypeGetter_;
    std::unique_ptr<HcuBootloaderZephonApplicationInquirer> bootloaderInquirer_;
    std::unique_ptr<StatusReportingZephonApplicationInquirer> applicationInquirer_;
    HcuComponentIdentity working_;
    vesk::zephon::ProductTypeId reportedProductType_ = vesk::zephon::ProductTypeId{0};
};

}  // namespace kelo
