/*
 * Parses a TCP client location into a port and a 32-bit IPv4 host. It checks the keyword, then the
 * field count, then the address form, then the port, in that order. Each failure after the keyword
 * logs one debug line.
 */
#include "kelo/device/TcpClientLocation.h"

#include <QDebug>
#include <QRegularExpression>

#include "kelo/device/LocationFields.h"

namespace kelo {

bool parseTcpClientLocation(const QString& location, TcpClientLocation& result) {
    const QStringList fields = locationFields(location);
    if (fields.at(0) != QLatin1String("TCP_CLIENT")) {
        return false;
    }
    if (fields.size() != 3) {
        qDebug() << "TCP location information is Invalid";
        return false;
    }
    const QString& address = fields.at(1);
    if (address.isEmpty()) {
        qDebug() << "No address is provided!" << address;
        return false;
    }
    // Each octet must be 0 to 255 and may have leading zeros ("010" reads as 10), so the shift
    // below never carries a value past eight bits.
    static const QRegularExpression dottedQuad(QStringLiteral(
        "^(([01]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])\\.){3}([01]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])$"));
    if (!dottedQuad.match(address).hasMatch()) {
        qDebug() << "Bad address supplied" << address;
        return false;
    }
    quint16 port = 0;
    if (!readUint16(fields.at(2), 10, port)) {
        qDebug() << "Cannot convert Port string to quint16" << fields.at(2);
        return false;
    }
    quint32 host = 0;
    for (const QString& octet : address.split(QLatin1Char('.'))) {
        host = (host << 8) | octet.toUInt();
    }
    // The result is written only once every check has passed.
    result.port = port;
    result.address = host;
    return true;
}

}  // namespace kelo
