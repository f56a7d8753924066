/*
 * Formats a version as its three parts in decimal, such as "1.79.0".
 */
#include "kelo/core/Version.h"

namespace kelo {

QString toString(const Version& version) {
    return QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch);
}

}  // namespace kelo
