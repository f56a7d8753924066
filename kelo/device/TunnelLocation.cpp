/*
 * Parses a tunnel location into its tunnel and forwarding ports, its facet and the parent location
 * that follows the fourth field.
 */
#include "kelo/device/TunnelLocation.h"

#include <QDebug>

#include "kelo/device/LocationFields.h"

namespace kelo {

bool parseTunnelLocation(const QString& location, TunnelLocation& result) {
    QStringList fields = locationFields(location);
    if (fields.at(0) != QLatin1String("TNLV3")) {
        return false;
    }
    if (fields.size() < 4) {
        qDebug() << "Tunnel location information is Invalid";
        return false;
    }
    // The result is filled field by field, so a failed parse can leave earlier fields already
    // changed.
    if (!readUint16(fields.at(1), 10, result.tunnelPort)) {
        qDebug() << "Invalid tunnel port information provided!" << fields.at(1);
        return false;
    }
    if (fields.at(2) == QLatin1String("IN")) {
        result.facet = 0;
    } else if (fields.at(2) == QLatin1String("OUT")) {
        result.facet = 1;
    } else {
        qDebug() << "Invalid facet information" << fields.at(2);
        return false;
    }
    if (!readUint16(fields.at(3), 10, result.forwardingPort)) {
        qDebug() << "Invalid forwarding port information provided!" << fields.at(3);
        return false;
    }
    // The remaining fields are joined back with the separator, so the fields SRL, F and G give the
    // parent SRL::F::G, and a nested tunnel location stays whole.
    fields.erase(fields.begin(), fields.begin() + 4);
    result.parentLocation = fields.join(QStringLiteral("::"));
    // With no field after the fourth the parent is empty, and the parse fails without a log line.
    return !result.parentLocation.isEmpty();
}

}  // namespace kelo
