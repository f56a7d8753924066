#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "kelo/core/DetectorType.h"
#include "kelo/services/ComponentIdentifierBase.h"
#include "kelo/services/ProductTypeGetter.h"
#include "kelo/services/TalvikComponentIdentity.h"
#include "kelo/services/TalvikZephonApplicationInquirer.h"
#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

// Identifies the Talvik sub-system behind a control pod, reached at the
// location prefix (a tunnel) put in front of the pod's location. Its getter
// and inquirer live as long as the identifier and serve every identification.
class TalvikComponentIdentifier : public ComponentIdentifierBase {
public:
    // What depends on the detector family.
    class ICustomisation {
    public:
        virtual std::optional<DetectorType> detectorTypeFor(vesk::zephon::ProductTypeId productType,
                                                            std::uint8_t model) const = 0;
        virtual std::optional<DetectorType> detectorTypeFromName(const QString& name) const = 0;
        virtual bool allComponentsValid(std::uint32_t validFlags, std::uint32_t validMask) const = 0;
        virtual std::optional<QString> nameFor(DetectorType type) const = 0;
        virtual ~ICustomisation() = default;
    };

    // The record file keeps the sub-system under this text where a control
    // pod keeps its user verification code: it lies outside the codes a pod
    // can show.
    static constexpr const char* RECORD_CODE = "100000";

    // The customisation is not owned and must outlive the identifier.
    TalvikComponentIdentifier(const vesk::zephon::ProductTypeId& expectedProductType,
                              const std::optional<QString>& recordFilePath, const ICustomisation* customisation,
                              const QString& locationPrefix);
    TalvikComponentIdentifier(const TalvikComponentIdentifier&) = delete;
    TalvikComponentIdentifier& operator=(const TalvikComponentIdentifier&) = delete;

    // The sub-system's identity at locationPrefix + location; empty when it
    // could not be identified.
    std::optional<TalvikComponentIdentity> identify(const QString& location);

private:
    void onProductType(vesk::zephon::ProductTypeId productType);
    void onApplication(const TalvikZephonApplicationInquirer::ApplicationDetails& details);

    vesk::zephon::ProductTypeId expectedProductType_;
    QString locationPrefix_;
    const ICustomisation* customisation_;
    TalvikComponentIdentity working_;
    vesk::zephon::ProductTypeId reportedProductType_ = vesk::zephon::ProductTypeId{0};
    ProductTypeGetter productTypeGetter_;
    TalvikZephonApplicationInquirer inquirer_;
};

}  // namespace kelo
