/*
 * Runs the bootloader inquiry as a chain of asynchronous steps, each started from the success
 * callback of the one before, and every step writes into the shared details_ record. A Run value
 * carries the inquiry number and both handlers down the chain. Before anything is passed on,
 * progress_ is asked, by that number, whether a callback still belongs to the live inquiry.
 * abort() stops the getters through their own abort and hands the abort to progress_.
 */
#include "kelo/services/HcuBootloaderZephonApplicationInquirer.h"

namespace kelo {

namespace {
// Every getter except the product-type one gets ten attempts, with 1000 ms for the first answer
// and for each resend.
constexpr int ATTEMPTS = 10;
constexpr std::int64_t TIMEOUT_MS = 1000;
}  // namespace

HcuBootloaderZephonApplicationInquirer::HcuBootloaderZephonApplicationInquirer(
    const std::shared_ptr<vesk::zephon::ControlCentre>& controlCentre)
    : controlCentre_(controlCentre),
      productTypeGetter_(controlCentre),
      hardwareRevisionGetter_(controlCentre, ATTEMPTS, TIMEOUT_MS, TIMEOUT_MS),
      serialNumberGetter_(controlCentre, ATTEMPTS, TIMEOUT_MS, TIMEOUT_MS),
      softwareVersionGetter_(controlCentre, ATTEMPTS, TIMEOUT_MS, TIMEOUT_MS),
      userVerificationCodeGetter_(controlCentre, ATTEMPTS, TIMEOUT_MS, TIMEOUT_MS),
      loginAgent_(*controlCentre) {}

void HcuBootloaderZephonApplicationInquirer::start(const SuccessHandler& onSuccess,
                                                   const std::function<void()>& onFailure) {
    if (!progress_.begin(onSuccess, onFailure)) return;
    details_ = HcuBootloaderDetails{};
    const std::uint32_t inquiry = progress_.inquiry();
    // The failure handler is wrapped by progress_ with this inquiry's number, so every step's
    // failure goes through progress_ rather than straight to the caller.
    readProductType({inquiry, onSuccess, progress_.failure(inquiry, onFailure)});
}

void HcuBootloaderZephonApplicationInquirer::readProductType(const Run& run) {
    // The product type is read again for the login, even though the caller
    // has just read it; it is not part of the record.
    productTypeGetter_.start([this, run](const vesk::zephon::ProductTypeId& productType) {
        // Checked here because this getter is never aborted; a stale product type must not start a
        // login.
        if (progress_.isCurrent(run.inquiry)) logIn(run, productType);
    }, run.onFailure);
}

void HcuBootloaderZephonApplicationInquirer::logIn(const Run& run, vesk::zephon::ProductTypeId productType) {
    loginAgent_.start(productType, [this, run] {
        if (progress_.isCurrent(run.inquiry)) readSoftwareVersion(run);
    }, run.onFailure);
}

void HcuBootloaderZephonApplicationInquirer::readSoftwareVersion(const Run& run) {
    progress_.read(softwareVersionGetter_, run.inquiry, [this, run](Version version) {
        details_.softwareVersion = version;
        readHardwareRevision(run);
    }, run.onFailure);
}

void HcuBootloaderZephonApplicationInquirer::readHardwareRevision(const Run& run) {
    progress_.read(hardwareRevisionGetter_, run.inquiry, [this, run](unsigned char revision) {
        details_.hardwareRevision = revision;
        readUserVerificationCode(run);
    }, run.onFailure);
}

void HcuBootloaderZephonApplicationInquirer::readUserVerificationCode(const Run& run) {
    progress_.read(userVerificationCodeGetter_, run.inquiry, [this, run](const UserVerificationCode& code) {
        details_.userVerificationCode = code;
        readSerialNumber(run);
    }, run.onFailure);
}

void HcuBootloaderZephonApplicationInquirer::readSerialNumber(const Run& run) {
    progress_.read(serialNumberGetter_, run.inquiry, [this, run](const QString& serialNumber) {
        details_.serialNumber = serialNumber;
        // end() decides whether success is still due; onSuccess receives the member details_
        // itself, by reference.
        if (progress_.end(run.inquiry)) run.onSuccess(details_);
    }, run.onFailure);
}

void HcuBootloaderZephonApplicationInquirer::abort() {
    // The product-type step is left to run on: its result goes no further
    // than the login, whose value step then drops what it reads.
    progress_.abort();
    // The login agent is not aborted either; logIn's callback checks its success against the
    // inquiry.
    hardwareRevisionGetter_.abort();
    serialNumberGetter_.abort();
    softwareVersionGetter_.abort();
    userVerificationCodeGetter_.abort();
}

}  // namespace kelo
