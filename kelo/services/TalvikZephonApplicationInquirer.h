#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "kelo/core/Version.h"
#include "kelo/services/ApplicationInquirerChain.h"
#include "vesk/zephon/ControlCentre.h"

namespace kelo {

// What the Talvik sub-system reports; it has no user verification code.
struct TalvikApplicationDetails {
    Version softwareVersion;
    std::uint8_t hardwareRevision = 0;
    QString serialNumber;
    std::uint8_t productModel = 0;
    bool validityComplete = false;
    std::uint32_t validFlags = 0;
    std::uint32_t validMask = 0;
};

// Reads the Talvik sub-system behind a control pod: software version,
// hardware revision, serial number, product model, the operator login, then
// the component validity, polled up to 45 times (its check takes
// much longer than the control pod's).
//
// The inquirer is used again: it is idle after every inquiry and after an
// abort, and the next start clears the record. Results that belong to an
// earlier inquiry are dropped.
class TalvikZephonApplicationInquirer final : public ApplicationInquirerChain<TalvikApplicationDetails> {
public:
    using ApplicationDetails = TalvikApplicationDetails;

    explicit TalvikZephonApplicationInquirer(const std::shared_ptr<vesk::zephon::ControlCentre>& controlCentre)
        : ApplicationInquirerChain(controlCentre, VALIDITY_POLLS, InquiryProgress::IDLE) {}

private:
    static constexpr std::uint32_t VALIDITY_POLLS = 45;
};

}  // namespace kelo
