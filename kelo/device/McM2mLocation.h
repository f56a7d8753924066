#pragma once

#include <QString>
#include <QUuid>

namespace kelo {

// MC_M2M::<device UUID>::<text>::<port>. The text is carried verbatim.
struct McM2mLocation {
    quint16 port = 0;
    QString text;
    QUuid deviceUuid;
};

// Unlike the other parsers this one checks the field count before the
// keyword, so any location without exactly four fields logs a line here.
bool parseMcM2mLocation(const QString& location, McM2mLocation& result);

}  // namespace kelo
