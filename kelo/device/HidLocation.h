#pragma once

#include <QString>

namespace kelo {

// HID::<vendor id>::<product id>::<path>, ids hexadecimal.
struct HidLocation {
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString path;  // the HID device path as hidapi reports it
};

// True only when the whole location is a valid HID location. A HID location
// that is not valid logs one debug line; other kinds log nothing.
bool parseHidLocation(const QString& location, HidLocation& result);

// "HID::0x<vvvv>::0x<pppp>::<path>" with four lower-case hex digits per id.
QString makeHidLocation(quint16 vendorId, quint16 productId, const QString& path);

}  // namespace kelo
