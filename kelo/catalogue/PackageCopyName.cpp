/*
 * Maps an MD5 digest to its copy name and checks that a text has that form, so the two functions
 * accept exactly each other's output.
 */
#include "kelo/catalogue/PackageCopyName.h"

namespace kelo {

namespace {
constexpr int copyNameLength = 32;
}

QString packageCopyName(const QByteArray& md5Digest) {
    // toHex writes two lower-case digits per byte, so a 16-byte digest gives the 32 characters
    // that isPackageCopyName expects.
    return QString::fromLatin1(md5Digest.toHex());
}

bool isPackageCopyName(const QString& text) {
    if (text.size() != copyNameLength) return false;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        const bool digit = unit >= u'0' && unit <= u'9';
        // Upper-case hex digits are rejected, so "ABCD…" is not a copy name even though it is
        // valid hex.
        const bool letter = unit >= u'a' && unit <= u'f';
        if (!digit && !letter) return false;
    }
    return true;
}

}  // namespace kelo
