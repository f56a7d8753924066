#pragma once

#include <QString>

namespace kelo {

// TNLV3::<tunnel port>::<IN|OUT>::<forwarding port>::<parent location>.
// The parent is everything after the fourth separator and may itself be a
// tunnel location.
struct TunnelLocation {
    quint16 tunnelPort = 0;
    quint16 forwardingPort = 0;
    quint8 facet = 0;  // 0 "IN", 1 "OUT"
    QString parentLocation;
};

// Where the Talvik sub-system is found behind a control pod: this prefix
// followed by the control pod's location.
constexpr char TALVIK_TUNNEL_PREFIX[] = "TNLV3::1::OUT::0::";

// True only when the whole location is a valid tunnel location. A tunnel
// location that is not valid logs at most one debug line; other kinds log nothing.
bool parseTunnelLocation(const QString& location, TunnelLocation& result);

}  // namespace kelo
