/*
 * Reads the product type with one GET exchange that carries the retry settings. It logs the answer
 * by name and passes the raw id on, so an id without a name still reaches the success callback.
 */
#include "kelo/services/ProductTypeGetter.h"

#include <QDebug>
#include <QString>

#include "kelo/services/ExchangeCallbacks.h"

namespace kelo {

ProductTypeGetter::ProductTypeGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre)
    : ProductTypeGetter(std::move(controlCentre), ATTEMPTS, FIRST_TIMEOUT_MS, RESEND_TIMEOUT_MS) {}

ProductTypeGetter::ProductTypeGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
                                     std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs)
    : exchange_(std::move(controlCentre), maxAttempts, firstTimeoutMs, resendTimeoutMs) {}

void ProductTypeGetter::start(const std::function<void(const vesk::zephon::ProductTypeId&)>& onSuccess,
                              const std::function<void()>& onFailure) {
    // Both callbacks are checked before the exchange starts, so an empty one throws before
    // anything is sent.
    exchange::requireHandlers(onSuccess, onFailure);
    exchange_.start({exchange::emptyRequest<Command>(vesk::zephon::control::Mode::GET),
                     [onSuccess](const Command& answer) {
                         qDebug() << "Received product type" << productTypeText(answer.productType);
                         onSuccess(answer.productType);
                     },
                     exchange::anyFailure(onFailure)});
}

// Aborting the exchange ends a running request through its failure path, so the caller's onFailure
// still runs once.
void ProductTypeGetter::abort() { exchange_.abort(); }

// The name comes from the vesk library as a char string and is converted through Latin-1 for
// logging.
QString productTypeText(vesk::zephon::ProductTypeId productType) {
    return QString::fromLatin1(vesk::zephon::productTypeName(productType));
}

}  // namespace kelo
