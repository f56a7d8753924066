/*
 * Splits location strings into fields and reads 16-bit numbers from them for the location parsers.
 */
#include "kelo/device/LocationFields.h"

#include <QDebug>

namespace kelo {

QStringList locationFields(const QString& location) {
    // Keeping empty parts keeps fields at their positions: "a::::b" gives "a", "" and "b".
    return location.split(QStringLiteral("::"), Qt::KeepEmptyParts);
}

bool readUint16(const QString& text, int base, quint16& value) {
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok, base);
    // toULongLong rejects empty text and stray characters. Values such as 0x10000 are refused
    // rather than truncated.
    if (!ok || number > 0xFFFF) {
        return false;
    }
    value = static_cast<quint16>(number);
    return true;
}

bool readVendorAndProduct(const QStringList& fields, int index, quint16& vendorId,
                          quint16& productId) {
    // The caller must make sure that index + 1 is in range; parseHidLocation checks the field
    // count first.
    if (!readUint16(fields.at(index), 16, vendorId)) {
        qDebug() << "Cannot convert VID string to quint16.";
        return false;
    }
    if (!readUint16(fields.at(index + 1), 16, productId)) {
        qDebug() << "Cannot convert PID string to quint16.";
        return false;
    }
    return true;
}

}  // namespace kelo
