#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

namespace kelo {

// The text of a settings file in Qt's INI format with some of the program's
// own keys set. The program keeps only keys without a group, each one line:
//
//     [General]                       written once, at the top
//     clean_shutdown=true             a bool as "true" or "false"
//     log_file_number=4               an int in decimal
//     last_log_file_path=/home/a/log_4            a text, escaped as Qt escapes it
//     window_geometry="@ByteArray(\x1\xd9\xd0\xcb\0\x3...)"   a byte array
//
// The keys set are written as one block at the top of the text, in Qt's
// order of keys, below a "[General]" heading: after a UTF-8 byte-order mark
// (and after a line the mark is joined to, which Qt reads with the mark as
// part of its key), and right below the "[General]\n" heading the text
// already starts with, as a file this function wrote does. Every line that
// Qt reads as one of those keys is removed, in every "[General]" section and
// before the first heading, so that no later duplicate overrides the new
// value. Every other line stays byte for byte: other groups, comments, blank
// lines and values this program never writes (a hand-written key, a float
// that is not a number).
//
// The lines are found as Qt 5.15's reader finds them: a value in double
// quotes or after a backslash goes on over the line end, ";" at the start of
// a line or outside quotes starts a comment, a line whose first character
// (after spaces, tabs and line ends) is "[" is a heading, "general" in any
// case is the top level, a key has its %XX and %UXXXX escapes undone, "\" as
// "/", and only spaces and tabs trimmed before "=".
//
// For a text that is empty the result is byte for byte what Qt's writer
// makes of the same values. A value Qt reads back as the same text, an
// int or a bool as its text.
//
// Throws std::invalid_argument for a key that is not a plain name of
// letters, digits, "_", "-" and "." (a group, an escape Qt would need) or a
// value that is not a bool, an int, a QString or a QByteArray: the program
// stores no other, so either is a programming error.
QByteArray iniTextWithChanges(const QByteArray& text, const QMap<QString, QVariant>& changes);

// Throws std::invalid_argument, as iniTextWithChanges does, for a key or a
// value it cannot write.
void requireWritableSetting(const QString& key, const QVariant& value);

}  // namespace kelo
