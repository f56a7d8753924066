#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "kelo/core/Version.h"
#include "kelo/services/HardwareRevisionGetter.h"
#include "kelo/services/IZephonApplicationInquirer.h"
#include "kelo/services/InquiryProgress.h"
#include "kelo/services/OperatorUserLoginAgent.h"
#include "kelo/services/ProductModelGetter.h"
#include "kelo/services/SerialNumberGetter.h"
#include "kelo/services/SoftwareVersionGetter.h"
#include "kelo/services/UpgradeableComponentValidityGetter.h"
#include "kelo/services/UserVerificationCodeGetter.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

namespace inquiry {
// Whether a record has a user verification code to read.
template <class Details, class = void>
struct ReadsUserVerificationCode : std::false_type {};
template <class Details>
struct ReadsUserVerificationCode<Details, std::void_t<decltype(std::declval<Details&>().userVerificationCode)>>
    : std::true_type {};
}  // namespace inquiry

// The chain that reads a device part running its application: software
// version (3), hardware revision (35), the user verification code (56) when
// the record has one, serial number (17), product model (110, polled), the
// operator login for the product type and that model, then the validity of
// the upgradeable components (111, polled). Each step starts from the
// success of the one before; the first failure ends the inquiry. The
// validity is read only once the login succeeded.
//
// The control pod's and the Talvik sub-system's inquirers are this chain with
// their own record, poll limit for the validity, and end state.
template <class Details>
class ApplicationInquirerChain : public IZephonApplicationInquirer {
public:
    using SuccessHandler = std::function<void(const Details&)>;

    ApplicationInquirerChain(const ApplicationInquirerChain&) = delete;
    ApplicationInquirerChain& operator=(const ApplicationInquirerChain&) = delete;

    // Exactly one callback follows an accepted start, once, later; a refused
    // start calls onFailure before it returns. The record handed to
    // onSuccess stays valid until the next accepted start or the inquirer's
    // destruction. Empty callbacks throw std::invalid_argument.
    void start(vesk::zephon::ProductTypeId productType, const SuccessHandler& onSuccess,
               const std::function<void()>& onFailure) {
        if (!progress_.begin(onSuccess, onFailure)) return;
        details_ = Details{};
        const std::uint32_t inquiry = progress_.inquiry();
        readSoftwareVersion({inquiry, productType, onSuccess, progress_.failure(inquiry, onFailure)});
    }

    // Ends the inquiry without calling either callback. A login under way
    // runs on; the value read after it is dropped.
    void abort() override {
        progress_.abort();
        hardwareRevisionGetter_.abort();
        productModelGetter_.abort();
        serialNumberGetter_.abort();
        softwareVersionGetter_.abort();
        validityGetter_.abort();
        if (userVerificationCodeGetter_) userVerificationCodeGetter_->abort();
    }

    InquiryProgress::State state() const { return progress_.state(); }

protected:
    static constexpr int ATTEMPTS = 10;
    static constexpr std::int64_t TIMEOUT_MS = 1000;
    static constexpr std::uint32_t MODEL_POLLS = 5;
    static constexpr std::int64_t POLL_INTERVAL_MS = 1000;

    ApplicationInquirerChain(const std::shared_ptr<vesk::zephon::ControlCentre>& controlCentre,
                             std::uint32_t validityPolls, InquiryProgress::State endState)
        : controlCentre_(controlCentre),
          hardwareRevisionGetter_(controlCentre, ATTEMPTS, TIMEOUT_MS, TIMEOUT_MS),
          productModelGetter_(controlCentre, ATTEMPTS, TIMEOUT_MS, TIMEOUT_MS, MODEL_POLLS, POLL_INTERVAL_MS),
          serialNumberGetter_(controlCentre, ATTEMPTS, TIMEOUT_MS, TIMEOUT_MS),
          softwareVersionGetter_(controlCentre, ATTEMPTS, TIMEOUT_MS, TIMEOUT_MS),
          validityGetter_(controlCentre, ATTEMPTS, TIMEOUT_MS, TIMEOUT_MS, validityPolls, POLL_INTERVAL_MS),
          progress_(endState),
          loginAgent_(*controlCentre) {
        if constexpr (READS_CODE) userVerificationCodeGetter_.emplace(controlCentre, ATTEMPTS, TIMEOUT_MS, TIMEOUT_MS);
    }
    ~ApplicationInquirerChain() = default;

private:
    static constexpr bool READS_CODE = inquiry::ReadsUserVerificationCode<Details>::value;

    struct Run {
        std::uint32_t inquiry;
        vesk::zephon::ProductTypeId productType;
        SuccessHandler onSuccess;
        std::function<void()> onFailure;
    };

    void readSoftwareVersion(const Run& run) {
        progress_.read(softwareVersionGetter_, run.inquiry, [this, run](Version version) {
            details_.softwareVersion = version;
            readHardwareRevision(run);
        }, run.onFailure);
    }

    void readHardwareRevision(const Run& run) {
        progress_.read(hardwareRevisionGetter_, run.inquiry, [this, run](unsigned char revision) {
            details_.hardwareRevision = revision;
            if constexpr (READS_CODE) {
                readUserVerificationCode(run);
            } else {
                readSerialNumber(run);
            }
        }, run.onFailure);
    }

    void readUserVerificationCode(const Run& run) {
        progress_.read(*userVerificationCodeGetter_, run.inquiry, [this, run](const UserVerificationCode& code) {
            details_.userVerificationCode = code;
            readSerialNumber(run);
        }, run.onFailure);
    }

    void readSerialNumber(const Run& run) {
        progress_.read(serialNumberGetter_, run.inquiry, [this, run](const QString& serialNumber) {
            details_.serialNumber = serialNumber;
            readProductModel(run);
        }, run.onFailure);
    }

    void readProductModel(const Run& run) {
        progress_.read(productModelGetter_, run.inquiry, [this, run](unsigned char model) {
            details_.productModel = model;
            logIn(run);
        }, run.onFailure);
    }

    void logIn(const Run& run) {
        // The login goes on after an abort of its own inquiry, and the value
        // read after it is then dropped. A login of an earlier inquiry (still
        // under way when the inquirer was aborted and started again) must not
        // lead the newer inquiry past its own login.
        loginAgent_.start(run.productType, details_.productModel, [this, run] {
            if (progress_.isCurrent(run.inquiry)) readValidity(run);
        }, run.onFailure);
    }

    void readValidity(const Run& run) {
        progress_.read(validityGetter_, run.inquiry, [this, run](bool complete, unsigned int flags, unsigned int mask) {
            details_.validityComplete = complete;
            details_.validFlags = flags;
            details_.validMask = mask;
            if (progress_.end(run.inquiry)) run.onSuccess(details_);
        }, run.onFailure);
    }

    // First, so that it is destroyed last: the login agent refers to it
    // without sharing it, and unregisters its handlers from it when it goes.
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
    HardwareRevisionGetter hardwareRevisionGetter_;
    ProductModelGetter productModelGetter_;
    SerialNumberGetter serialNumberGetter_;
    SoftwareVersionGetter softwareVersionGetter_;
    UpgradeableComponentValidityGetter validityGetter_;
    // only for records with a user verification code
    std::optional<UserVerificationCodeGetter> userVerificationCodeGetter_;
    Details details_;
    InquiryProgress progress_;
    OperatorUserLoginAgent loginAgent_;
};

}  // namespace kelo
