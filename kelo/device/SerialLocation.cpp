/*
 * Parses a serial detector location into its vendor and product ids and two verbatim text fields;
 * a location of another kind is refused without a log line.
 */
#include "kelo/device/SerialLocation.h"

#include <QDebug>

#include "kelo/device/LocationFields.h"

namespace kelo {

bool parseSerialLocation(const QString& location, SerialLocation& result) {
    const QStringList fields = locationFields(location);
    if (fields.at(0) != QLatin1String("SRL")) {
        return false;
    }
    // Past the keyword, only a wrong field count logs here.
    if (fields.size() != 5) {
        qDebug() << "Serial detector location information is Invalid";
        return false;
    }
    if (!readVendorAndProduct(fields, 1, result.vendorId, result.productId)) {
        return false;
    }
    result.firstText = fields.at(3);
    result.secondText = fields.at(4);
    return true;
}

}  // namespace kelo
