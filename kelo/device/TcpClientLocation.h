#pragma once

#include <QString>

namespace kelo {

// TCP_CLIENT::<dotted IPv4 address>::<port>.
struct TcpClientLocation {
    quint16 port = 0;
    // The IPv4 host address, most significant octet first in the high bits
    // (192.168.1.2 is 0xC0A80102).
    quint32 address = 0;
};

bool parseTcpClientLocation(const QString& location, TcpClientLocation& result);

}  // namespace kelo
