#pragma once

#include <QString>
#include <QStringList>

namespace kelo {

// Shared pieces of the location-string parsers.

// A location split on "::", empty fields kept.
QStringList locationFields(const QString& location);

// A number of at most 65535 read by Qt's unsigned 64-bit conversion in the
// given base (16 also accepts a leading "0x"). False for anything the
// conversion rejects and for larger values.
bool readUint16(const QString& text, int base, quint16& value);

// Fields at index and index + 1 as hexadecimal vendor and product ids; logs
// "Cannot convert VID string to quint16." or the PID text on failure.
bool readVendorAndProduct(const QStringList& fields, int index, quint16& vendorId,
                          quint16& productId);

}  // namespace kelo
