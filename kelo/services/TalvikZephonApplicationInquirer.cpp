/*
 * Gathers a Talvik sub-system's details as a chain of asynchronous steps: software version,
 * hardware revision, serial number, product model, operator login, then component validity. Each
 * step's success callback stores its value in details_ and starts the next step, so the steps run
 * strictly in that order. Every failure goes to the handler made by progress_.failure. The Run
 * value carries the inquiry number from step to step, so each step can ask progress_ whether it
 * still belongs to the current inquiry. The last step hands details_ to the success handler.
 */
#include "kelo/services/TalvikZephonApplicationInquirer.h"

namespace kelo {

namespace {
// Every getter makes up to 10 attempts and waits 1000 ms for the first answer and for each resend.
constexpr int ATTEMPTS = 10;
constexpr std::int64_t TIMEOUT_MS = 1000;
// The product model is polled up to 5 times and the validity up to 45 times, one second apart, so
// a slow validity check can keep the inquiry going for roughly 45 polls.
constexpr std::uint32_t MODEL_POLLS = 5;
constexpr std::uint32_t VALIDITY_POLLS = 45;
constexpr std::int64_t POLL_INTERVAL_MS = 1000;
}  // namespace

TalvikZephonApplicationInquirer::TalvikZephonApplicationInquirer(
    const std::shared_ptr<vesk::zephon::ControlCentre>& controlCentre)
    : hardwareRevisionGetter_(controlCentre, ATTEMPTS, TIMEOUT_MS, TIMEOUT_MS),
      productModelGetter_(controlCentre, ATTEMPTS, TIMEOUT_MS, TIMEOUT_MS, MODEL_POLLS, POLL_INTERVAL_MS),
      serialNumberGetter_(controlCentre, ATTEMPTS, TIMEOUT_MS, TIMEOUT_MS),
      softwareVersionGetter_(controlCentre, ATTEMPTS, TIMEOUT_MS, TIMEOUT_MS),
      validityGetter_(controlCentre, ATTEMPTS, TIMEOUT_MS, TIMEOUT_MS, VALIDITY_POLLS, POLL_INTERVAL_MS),
      loginAgent_(*controlCentre),
      controlCentre_(controlCentre) {}

void TalvikZephonApplicationInquirer::start(vesk::zephon::ProductTypeId productType, const SuccessHandler& onSuccess,
                                            const std::function<void()>& onFailure) {
    // When progress_ refuses to begin, neither callback is called and details_ is left as it was.
    if (!progress_.begin(onSuccess, onFailure)) return;
    // Clearing the record keeps fields from an earlier inquiry out of this one.
    details_ = ApplicationDetails{};
    const std::uint32_t inquiry = progress_.inquiry();
    // The failure handler is wrapped once here, with this inquiry's number, and passed unchanged
    // down the whole chain.
    readSoftwareVersion({inquiry, productType, onSuccess, progress_.failure(inquiry, onFailure)});
}

void TalvikZephonApplicationInquirer::readSoftwareVersion(const Run& run) {
    progress_.read(softwareVersionGetter_, run.inquiry, [this, run](Version version) {
        details_.softwareVersion = version;
        readHardwareRevision(run);
    }, run.onFailure);
}

void TalvikZephonApplicationInquirer::readHardwareRevision(const Run& run) {
    progress_.read(hardwareRevisionGetter_, run.inquiry, [this, run](unsigned char revision) {
        details_.hardwareRevision = revision;
        readSerialNumber(run);
    }, run.onFailure);
}

void TalvikZephonApplicationInquirer::readSerialNumber(const Run& run) {
    progress_.read(serialNumberGetter_, run.inquiry, [this, run](const QString& serialNumber) {
        details_.serialNumber = serialNumber;
        readProductModel(run);
    }, run.onFailure);
}

void TalvikZephonApplicationInquirer::readProductModel(const Run& run) {
    progress_.read(productModelGetter_, run.inquiry, [this, run](unsigned char model) {
        // The model must be known before the login, because the login agent is started with
        // details_.productModel.
        details_.productModel = model;
        logIn(run);
    }, run.onFailure);
}

void TalvikZephonApplicationInquirer::logIn(const Run& run) {
    // A login still under way when the inquirer was aborted and started
    // again belongs to the earlier inquiry: its success must not lead the
    // newer one past its own login.
    loginAgent_.start(run.productType, details_.productModel, [this, run] {
        if (progress_.isCurrent(run.inquiry)) readValidity(run);
    }, run.onFailure);
}

void TalvikZephonApplicationInquirer::readValidity(const Run& run) {
    progress_.read(validityGetter_, run.inquiry, [this, run](bool complete, unsigned int flags, unsigned int mask) {
        details_.validityComplete = complete;
        details_.validFlags = flags;
        details_.validMask = mask;
        // Success is reported only when progress_ accepts the end of this inquiry, so a stale run
        // finishing late reports nothing.
        if (progress_.end(run.inquiry)) run.onSuccess(details_);
    }, run.onFailure);
}

// progress_ is stopped first, then each getter; the login agent is not stopped here, and the
// isCurrent check in logIn keeps its late success from continuing the chain.
void TalvikZephonApplicationInquirer::abort() {
    progress_.abort();
    hardwareRevisionGetter_.abort();
    productModelGetter_.abort();
    serialNumberGetter_.abort();
    softwareVersionGetter_.abort();
    validityGetter_.abort();
}

}  // namespace kelo
