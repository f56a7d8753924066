/*
 * Reads and writes HID location strings made of four "::"-separated fields.
 */
#include "kelo/device/HidLocation.h"

#include <QDebug>

#include "kelo/device/LocationFields.h"

namespace kelo {

bool parseHidLocation(const QString& location, HidLocation& result) {
    const QStringList fields = locationFields(location);
    // The kind is checked before the count, so other kinds return false without logging. split()
    // always yields at least one field, so at(0) is in range.
    if (fields.at(0) != QLatin1String("HID")) {
        return false;
    }
    if (fields.size() != 4) {
        qDebug() << "HID detector location information is Invalid";
        return false;
    }
    if (!readVendorAndProduct(fields, 1, result.vendorId, result.productId)) {
        return false;
    }
    result.path = fields.at(3);
    return true;
}

QString makeHidLocation(quint16 vendorId, quint16 productId, const QString& path) {
    // For example, vendor 4660, product 1 and path p give "HID::0x1234::0x0001::p". readUint16
    // accepts the "0x" prefix when reading it back.
    return QStringLiteral("HID::0x%1::0x%2::%3")
        .arg(vendorId, 4, 16, QLatin1Char('0'))
        .arg(productId, 4, 16, QLatin1Char('0'))
        .arg(path);
}

}  // namespace kelo
