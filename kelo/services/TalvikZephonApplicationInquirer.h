#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "kelo/core/Version.h"
#include "kelo/services/HardwareRevisionGetter.h"
#include "kelo/services/IZephonApplicationInquirer.h"
#include "kelo/services/InquiryProgress.h"
#include "kelo/services/OperatorUserLoginAgent.h"
#include "kelo/services/ProductModelGetter.h"
#include "kelo/services/SerialNumberGetter.h"
#include "kelo/services/SoftwareVersionGetter.h"
#include "kelo/services/UpgradeableComponentValidityGetter.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

// Reads the Talvik sub-system behind a control pod, in this order: software
// version (3), hardware revision (35), serial number (17), product model
// (110, polled), the operator login for the product type and model, then the
// validity of the upgradeable components (111, polled up to 45 times: the
// module's check takes much longer than the pod's). Each step starts from
// the success of the one before; the first failure ends the inquiry.
//
// The inquirer is used again: it is idle after every inquiry, and after an
// abort, and the next start clears the record. Results that belong to an
// earlier inquiry are dropped.
class TalvikZephonApplicationInquirer final : public IZephonApplicationInquirer {
public:
    struct ApplicationDetails {
        Version softwareVersion;
        std::uint8_t hardwareRevision = 0;
        QString serialNumber;
        std::uint8_t productModel = 0;
        bool validityComplete = false;
        std::uint32_t validFlags = 0;
        std::uint32_t validMask = 0;
    };
    using SuccessHandler = std::function<void(const ApplicationDetails&)>;

    explicit TalvikZephonApplicationInquirer(const std::shared_ptr<vesk::zephon::ControlCentre>& controlCentre);
    TalvikZephonApplicationInquirer(const TalvikZephonApplicationInquirer&) = delete;
    TalvikZephonApplicationInquirer& operator=(const TalvikZephonApplicationInquirer&) = delete;

    // Exactly one callback follows an accepted start, once, later; a refused
    // start calls onFailure before it returns. The details handed to
    // onSuccess stay valid until the next accepted start. Empty callbacks
    // throw std::invalid_argument.
    void start(vesk::zephon::ProductTypeId productType, const SuccessHandler& onSuccess,
               const std::function<void()>& onFailure);
    void abort() override;

    InquiryProgress::State state() const { return progress_.state(); }

private:
    struct Run {
        std::uint32_t inquiry;
        vesk::zephon::ProductTypeId productType;
        SuccessHandler onSuccess;
        std::function<void()> onFailure;
    };

    void readSoftwareVersion(const Run& run);
    void readHardwareRevision(const Run& run);
    void readSerialNumber(const Run& run);
    void readProductModel(const Run& run);
    void logIn(const Run& run);
    void readValidity(const Run& run);

    HardwareRevisionGetter hardwareRevisionGetter_;
    ProductModelGetter productModelGetter_;
    SerialNumberGetter serialNumberGetter_;
    SoftwareVersionGetter softwareVersionGetter_;
    UpgradeableComponentValidityGetter validityGetter_;
    ApplicationDetails details_;
    InquiryProgress progress_{InquiryProgress::IDLE};
    OperatorUserLoginAgent loginAgent_;
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
};

}  // namespace kelo
