#include "kelo/device/LocationFields.h"

namespace kelo {

QStringList locationFields(const QString& location) {
    return location.split(QStringLiteral("::"), Qt::KeepEmptyParts);
}

bool readUint16(const QString& text, int base, quint16& value) {
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok, base);
    if (!ok || number > 0xFFFF) {
        return false;
    }
    value = static_cast<quint16>(number);
    return true;
}

}  // namespace kelo
