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
#include "kelo/services/ProductTypeGetter.h"
#include "kelo/services/SerialNumberGetter.h"
#include "kelo/services/SoftwareVersionGetter.h"
#include "kelo/services/UserVerificationCodeGetter.h"
#include "vesk/zephon/ControlCentre.h"

namespace kelo {

// Reads a control pod that runs its bootloader, in this order: product type
// (20, for the login's password), the operator login, software version (3),
// hardware revision (35), user verification code (56), serial number (17).
// The bootloader answers nothing else before the login. Each step starts from
// the success of the one before; the first failure ends the inquiry.
//
// One inquiry per object: after it has ended (or been aborted) every start is
// refused as busy.
class HcuBootloaderZephonApplicationInquirer : public IZephonApplicationInquirer {
public:
    struct HcuBootloaderDetails {
        Version softwareVersion;
        std::uint8_t hardwareRevision = 0;
        UserVerificationCode userVerificationCode;
        QString serialNumber;
    };
    using SuccessHandler = std::function<void(const HcuBootloaderDetails&)>;

    explicit HcuBootloaderZephonApplicationInquirer(const std::shared_ptr<vesk::zephon::ControlCentre>& controlCentre);
    virtual ~HcuBootloaderZephonApplicationInquirer() = default;
    HcuBootloaderZephonApplicationInquirer(const HcuBootloaderZephonApplicationInquirer&) = delete;
    HcuBootloaderZephonApplicationInquirer& operator=(const HcuBootloaderZephonApplicationInquirer&) = delete;

    // Exactly one callback follows an accepted start, once, later; a refused
    // start calls onFailure before it returns. The details handed to
    // onSuccess stay valid until the inquirer is destroyed. Empty callbacks
    // throw std::invalid_argument.
    void start(const SuccessHandler& onSuccess, const std::function<void()>& onFailure);
    void abort() override;

    InquiryProgress::State state() const { return progress_.state(); }

private:
    struct Run {
        std::uint32_t inquiry;
        SuccessHandler onSuccess;
        std::function<void()> onFailure;
    };

    void readProductType(const Run& run);
    void logIn(const Run& run, vesk::zephon::ProductTypeId productType);
    void readSoftwareVersion(const Run& run);
    void readHardwareRevision(const Run& run);
    void readUserVerificationCode(const Run& run);
    void readSerialNumber(const Run& run);

    // First, so that it is destroyed last: the login agent refers to it
    // without sharing it, and unregisters its handlers from it when it goes.
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
    ProductTypeGetter productTypeGetter_;
    HardwareRevisionGetter hardwareRevisionGetter_;
    SerialNumberGetter serialNumberGetter_;
    SoftwareVersionGetter softwareVersionGetter_;
    UserVerificationCodeGetter userVerificationCodeGetter_;
    HcuBootloaderDetails details_;
    InquiryProgress progress_{InquiryProgress::ENDED};
    OperatorUserLoginAgent loginAgent_;
};

}  // namespace kelo
