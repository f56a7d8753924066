#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

namespace kelo {

// The text of a settings file in Qt's INI format with some values changed,
// written the way Qt's own INI writer writes them, so that QSettings reads
// the file as before:
//
//     [General]                       keys without a group
//     clean_shutdown=true
//     window_geometry="@ByteArray(\x1\xd9\xd0\xcb\0\x3...)"
//
//     [keys]                          the first part of "keys/block_key/first/OSL2CPM1"
//     block_key\first\OSL2CPM1=00112233...
//
// A line is a key, "=" and its value; a value in double quotes or ending in a
// backslash goes on over the line end; ";" starts a comment. Keys keep
// letters, digits, "-", "." and "_" and write every other character as %XX
// (%UXXXX above Latin-1), a group separator as "\". Values escape quotes,
// backslashes and control characters (\n, \x1, ...), write every character
// outside printable ASCII as \x and its hex code, and stand in double quotes
// when they hold ",", ";" or "=" or begin or end with a space; a byte array is
// "@ByteArray(...)", a text beginning with "@" gets a second one, and a value
// of any other type is "@Variant(...)" with its QDataStream bytes.
//
// Every line that does not hold a changed key is kept byte for byte: other
// groups, comments, blank lines and values this program never writes (a hand
// written key, a float that is not a number). A changed key replaces the line
// that holds it (a later duplicate, which Qt would read instead, is dropped);
// a new key goes into its group in Qt's order of keys, a new group in Qt's
// order of groups, "[General]" first. For a file that did not exist, the text
// is byte for byte what Qt's writer makes of the same values.
QByteArray iniTextWithChanges(const QByteArray& text, const QMap<QString, QVariant>& changes);

}  // namespace kelo
