/*
 * Judges each product model answer that the polling base hands over. An unknown model asks for
 * another poll through notYet(). Every ending path calls stopPolling() before its callback, so the
 * callback may start the getter again.
 */
#include "kelo/services/ProductModelGetter.h"

#include <QDebug>

namespace kelo {

namespace {

constexpr std::uint8_t NOT_YET_KNOWN = 0;
constexpr std::uint8_t INVALID_MODEL = 255;

}  // namespace

ProductModelGetter::ProductModelGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
                                       std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs,
                                       std::uint32_t maxPolls, std::int64_t pollIntervalMs)
    : PollingGetter(std::move(controlCentre), maxAttempts, firstTimeoutMs, resendTimeoutMs, maxPolls,
                    pollIntervalMs) {}

ProductModelGetter::~ProductModelGetter() = default;

void ProductModelGetter::answered(const Command& answer, const std::function<void(unsigned char)>& onSuccess,
                                  const std::function<void()>& onFailure) {
    switch (answer.productModel) {
    case NOT_YET_KNOWN:
        // notYet() is true while a further poll is scheduled. With maxPolls 3, the first two 0
        // answers schedule polls and the third returns false, so it falls through to the give-up
        // failure.
        if (notYet()) return;
        qDebug("Gave up waiting product model to become valid");
        stopPolling();
        onFailure();
        return;
    case INVALID_MODEL:
        qDebug("Received invalid product model");
        stopPolling();
        onFailure();
        return;
    default:
        // Widened to unsigned so that the model is logged as a number.
        qDebug() << "Received product model" << unsigned{answer.productModel};
        stopPolling();
        onSuccess(answer.productModel);
        return;
    }
}

}  // namespace kelo
