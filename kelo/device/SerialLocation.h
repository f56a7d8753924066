#pragma once

#include <QString>

namespace kelo {

// SRL::<vendor id>::<product id>::<text>::<text>, ids hexadecimal. The two
// text fields are carried verbatim; nothing in the program reads them.
struct SerialLocation {
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString firstText;
    QString secondText;
};

bool parseSerialLocation(const QString& location, SerialLocation& result);

}  // namespace kelo
