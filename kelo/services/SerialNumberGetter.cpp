/*
 * Reads the serial number with one GET exchange. serialNumberText() turns the 16 answer bytes into
 * hexadecimal text, which is logged and then passed to the success callback.
 */
#include "kelo/services/SerialNumberGetter.h"

#include <QDebug>
#include <QString>

#include "kelo/services/ExchangeCallbacks.h"

namespace kelo {

SerialNumberGetter::SerialNumberGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
    std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs)
    : exchange_(std::move(controlCentre), maxAttempts, firstTimeoutMs, resendTimeoutMs) {}

void SerialNumberGetter::start(const std::function<void(const QString&)>& onSuccess, const std::function<void()>& onFailure) {
    exchange::requireHandlers(onSuccess, onFailure);
    exchange_.start({exchange::emptyRequest<Command>(vesk::zephon::control::Mode::GET),
                     [onSuccess](const Command& answer) {
                         const QString serialNumber = serialNumberText(answer.serialNumber);
                         qDebug() << "Received device serial number" << serialNumber;
                         onSuccess(serialNumber);
                     },
                     exchange::anyFailure(onFailure)});
}

void SerialNumberGetter::abort() { exchange_.abort(); }

QString SerialNumberGetter::serialNumberText(const std::array<std::uint8_t, 16>& serialNumber) {
    static const char digits[] = "0123456789abcdef";
    QString text;
    // Two characters per byte: 16 bytes give 32 characters. Reserving them up front means the
    // appends below do not have to grow the string.
    text.reserve(int(serialNumber.size() * 2));
    for (const std::uint8_t byte : serialNumber) {
        // byte >> 4 and byte & 0x0F both lie in 0 to 15, inside the 16-digit table. For example,
        // 0xA7 gives 'a' and then '7'.
        text.append(QLatin1Char(digits[byte >> 4]));
        text.append(QLatin1Char(digits[byte & 0x0F]));
    }
    return text;
}

}  // namespace kelo
