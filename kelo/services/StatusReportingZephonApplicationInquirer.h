#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "kelo/core/Version.h"
#include "kelo/services/ApplicationInquirerChain.h"
#include "kelo/services/UserVerificationCodeGetter.h"
#include "vesk/zephon/ControlCentre.h"

namespace kelo {

// What the control pod reports from its application.
struct ControlPodApplicationDetails {
    Version softwareVersion;
    std::uint8_t hardwareRevision = 0;
    UserVerificationCode userVerificationCode;
    QString serialNumber;
    std::uint8_t productModel = 0;
    bool validityComplete = false;
    std::uint32_t validFlags = 0;
    std::uint32_t validMask = 0;
};

// Reads a control pod that runs its application: software version, hardware
// revision, user verification code, serial number, product model, the
// operator login, then the component validity (polled up to 5 times).
//
// One inquiry per object: after it has ended (or been aborted) every start is
// refused as busy.
class StatusReportingZephonApplicationInquirer : public ApplicationInquirerChain<ControlPodApplicationDetails> {
public:
    using ApplicationDetails = ControlPodApplicationDetails;

    explicit StatusReportingZephonApplicationInquirer(const std::shared_ptr<vesk::zephon::ControlCentre>& controlCentre)
        : ApplicationInquirerChain(controlCentre, VALIDITY_POLLS, InquiryProgress::ENDED) {}
    virtual ~StatusReportingZephonApplicationInquirer() = default;

private:
    static constexpr std::uint32_t VALIDITY_POLLS = 5;
};

}  // namespace kelo
