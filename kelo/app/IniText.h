#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

namespace kelo {

// The text of a settings file in Qt's INI format with some of the program's
// own keys set. The program keeps only keys without a group, of four types,
// each written as Qt's writer writes it and read back by QSettings as:
//
//     [General]
//     clean_shutdown=true                    a bool: the text "true" or "false"
//     log_file_number=4                      an int: its decimal text
//     last_log_file_path=/home/a/log_4       a QString: itself (escaped, in
//                                            quotes where Qt quotes it)
//     window_geometry="@ByteArray(\x1\xd9\xd0\xcb\0\x3...)"   a QByteArray: itself
//
// The keys set go as one block, in Qt's order of keys, under a "[General]"
// heading at the top of the text: after a UTF-8 byte-order mark, and after a
// key line the mark is joined to (Qt reads the mark as part of that key, so
// it has to stay there). When the text starts there with a "[General]\n"
// line, as a text this function made does, the block goes right below it
// and no other heading is added. Every line that Qt reads as one of those
// keys, before the first heading and in every section of the top level, is
// removed with the spaces and tabs before it and its line end (a comment
// after it stays), so that no duplicate overrides the new value. Every other
// line stays byte for byte: other groups, comments, blank lines and values
// this program never writes (a hand-written key, a float that is not a
// number).
//
// Lines are found as Qt 5.15's reader finds them: spaces, tabs and line ends
// before a line skipped; a value in double quotes or after a backslash goes
// on over the line end ("\r\n" and "\n\r" as one); ";" at the start of a
// line, or outside quotes, starts a comment; a line whose first character is
// "[" is a heading, its name (to "]", trimmed) "general" in any case the top
// level and anything else, "%General" and "" among them, a group; a key is
// what stands before the first "=" outside quotes, spaces and tabs (only)
// trimmed, "%XX" and "%UXXXX" read as the character of that hex code and
// "\" as "/".
//
// For an empty text the result is byte for byte what Qt's writer makes of
// the same values. One text cannot be written so: a mark joined to a value
// open to the end of the text (in quotes, or after a backslash), which takes
// in the block that follows it; the check of a save (SettingsFile::save)
// refuses the result.
//
// Throws std::invalid_argument for a key that is not a plain name of
// letters, digits, "_", "-" and "." (a group, a name Qt would escape) or a
// value that is not a bool, an int, a QString or a QByteArray: the program
// stores no other, so either is a programming error.
QByteArray iniTextWithChanges(const QByteArray& text, const QMap<QString, QVariant>& changes);

}  // namespace kelo
