/*
 * Parses "MC_M2M::<uuid>::<text>::<port>" locations, with the port in decimal.
 */
#include "kelo/device/McM2mLocation.h"

#include <QDebug>

#include "kelo/device/LocationFields.h"

namespace kelo {

bool parseMcM2mLocation(const QString& location, McM2mLocation& result) {
    const QStringList fields = locationFields(location);
    // The count is checked before the kind, so any location without exactly four fields logs this
    // line, whatever its kind.
    if (fields.size() != 4) {
        qDebug() << "MC_M2M detector location information is Invalid";
        return false;
    }
    if (fields.at(0) != QLatin1String("MC_M2M")) {
        return false;
    }
    const QUuid uuid(fields.at(1));
    if (uuid.isNull()) {
        qDebug() << "Invalid device UUID string.";
        return false;
    }
    // The uuid and text are stored before the port is read, so result can be partly filled when
    // false is returned.
    result.deviceUuid = uuid;
    result.text = fields.at(2);
    if (!readUint16(fields.at(3), 10, result.port)) {
        qDebug() << "Cannot convert port number string to quint16.";
        return false;
    }
    return true;
}

}  // namespace kelo
