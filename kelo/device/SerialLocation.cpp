#include "kelo/device/SerialLocation.h"

#include <QDebug>

#include "kelo/device/LocationFields.h"

namespace kelo {

bool parseSerialLocation(const QString& location, SerialLocation& result) {
    const QStringList fields = locationFields(location);
    if (fields.at(0) != QLatin1String("SRL")) {
        return false;
    }
    if (fields.size() != 5) {
        qDebug() << "Serial detector location information is Invalid";
        return false;
    }
    if (!readUint16(fields.at(1), 16, result.vendorId)) {
        qDebug() << "Cannot convert VID string to quint16.";
        return false;
    }
    if (!readUint16(fields.at(2), 16, result.productId)) {
        qDebug() << "Cannot convert PID string to quint16.";
        return false;
    }
    result.firstText = fields.at(3);
    result.secondText = fields.at(4);
    return true;
}

}  // namespace kelo
