#pragma once

#include <QByteArray>
#include <QString>

namespace kelo {

// The manifest entry member that names an entry's package copy.
inline constexpr char packageCopyMember[] = "firmwareMd5Checksum";

// A package copy in the catalogue folder is named by the MD5 of its bytes:
// exactly 32 lower-case hexadecimal digits, no extension.

// The copy name for an MD5 digest of 16 bytes.
QString packageCopyName(const QByteArray& md5Digest);

// Whether text has the form of a copy name. Manifest texts are used as file
// names only when they pass, so a manifest can never name a path outside the
// catalogue folder ("../x", "/etc/x") or the folder itself.
bool isPackageCopyName(const QString& text);

}  // namespace kelo
