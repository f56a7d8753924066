#include "kelo/app/IniText.h"

#include <QVector>

#include <stdexcept>
#include <utility>

namespace kelo {

namespace {

const QByteArray byteOrderMark("\xef\xbb\xbf");
const QByteArray generalHeading("[General]\n");

const char hexDigits[] = "0123456789abcdef";

bool isHexDigit(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') || (unit >= u'A' && unit <= u'F');
}

QByteArray lowerHex(unsigned value) {
    QByteArray digits;
    do {
        digits.prepend(hexDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    return digits;
}

// The characters Qt's writer leaves as they are in a key.
bool isPlainKey(const QString& key) {
    if (key.isEmpty()) return false;
    for (const QChar character : key) {
        const char16_t unit = character.unicode();
        if (!((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') ||
              unit == u'_' || unit == u'-' || unit == u'.')) {
            return false;
        }
    }
    return true;
}

// --- writing, as Qt's writer writes the program's value types

// The value as text before escaping, in the form QSettings reads back as
// the same value.
QString valueText(const QVariant& value) {
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
        return QString::number(value.toInt());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    default: {
        const QString text = value.toString();
        if (text.contains(QChar(0))) return QStringLiteral("@String(") + text + QLatin1Char(')');
        if (text.startsWith(QLatin1Char('@'))) return QLatin1Char('@') + text;
        return text;
    }
    }
}

// A value as it stands right of "=". A hex escape takes every hex digit that
// follows it, so a digit right after one is escaped too.
QByteArray escapedValue(const QString& text) {
    QByteArray escaped;
    bool quoted = text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '));
    bool afterHexEscape = false;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        const bool hexEscapeBefore = afterHexEscape;
        afterHexEscape = false;
        if (unit == u';' || unit == u',' || unit == u'=') {
            quoted = true;
            escaped += static_cast<char>(unit);
            continue;
        }
        if (hexEscapeBefore && isHexDigit(unit)) {
            escaped += "\\x" + lowerHex(unit);
            afterHexEscape = true;
            continue;
        }
        switch (unit) {
        case u'\0': escaped += "\\0"; afterHexEscape = true; break;
        case u'\a': escaped += "\\a"; break;
        case u'\b': escaped += "\\b"; break;
        case u'\f': escaped += "\\f"; break;
        case u'\n': escaped += "\\n"; break;
        case u'\r': escaped += "\\r"; break;
        case u'\t': escaped += "\\t"; break;
        case u'\v': escaped += "\\v"; break;
        case u'"': escaped += "\\\""; break;
        case u'\\': escaped += "\\\\"; break;
        default:
            if (unit < 0x20 || unit >= 0x7F) {
                escaped += "\\x" + lowerHex(unit);
                afterHexEscape = true;
            } else {
                escaped += static_cast<char>(unit);
            }
        }
    }
    if (quoted) return '"' + escaped + '"';
    return escaped;
}

// The lines of the keys in Qt's order, which is the order of the map.
QByteArray keyLines(const QMap<QString, QVariant>& changes) {
    QByteArray lines;
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        lines += change.key().toLatin1() + '=' + escapedValue(valueText(change.value())) + '\n';
    }
    return lines;
}

// --- reading, as Qt's reader reads a text

bool isLineEnd(char byte) { return byte == '\n' || byte == '\r'; }
// what Qt skips before a line; not a vertical tab or a form feed
bool isSpace(char byte) { return byte == ' ' || byte == '\t' || isLineEnd(byte); }

// One line as Qt reads it, the spaces and line ends before it and the
// comments between lines skipped. It goes on over a line end inside double
// quotes or after a backslash ("\r\n" and "\n\r" taken as one); a ";" that
// is not its first character ends it outside quotes, so that what follows
// is a comment.
struct Line {
    int start = 0;
    int end = 0;      // its line end, the ";" that ended it or the end of the text
    int equals = -1;  // its first "=" outside quotes
};

// Reads the line at position within text up to limit, moves position past
// it; false when only spaces and comments were left.
bool readLine(const QByteArray& text, int limit, int& position, Line& line) {
    int start = position;
    while (start < limit && isSpace(text.at(start))) ++start;
    line.equals = -1;
    bool inQuotes = false;
    int index = start;
    while (index < limit) {
        const char byte = text.at(index++);
        if (byte == '=') {
            if (!inQuotes && line.equals < 0) line.equals = index - 1;
        } else if (isLineEnd(byte)) {
            if (index == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --index;
                break;
            }
        } else if (byte == '\\') {
            if (index < limit) {
                const char escaped = text.at(index++);
                if (index < limit && isLineEnd(escaped) && isLineEnd(text.at(index)) && text.at(index) != escaped) {
                    ++index;
                }
            }
        } else if (byte == '"') {
            inQuotes = !inQuotes;
        } else if (byte == ';') {
            if (index == start + 1) {
                // a comment line, to its line end
                while (index < limit && !isLineEnd(text.at(index))) ++index;
                while (index < limit && isSpace(text.at(index))) ++index;
                start = index;
            } else if (!inQuotes) {
                --index;
                break;
            }
        }
    }
    position = index;
    line.start = start;
    line.end = index;
    return index > start;
}

// Whether a heading line opens the top level: its name, up to "]" or to the
// end of the line, trimmed, is "general" in any case (up to a NUL, as Qt
// compares it). "[%General]" names a group "General".
bool opensTopLevel(const QByteArray& text, const Line& line) {
    const int close = text.indexOf(']', line.start);
    const int nameEnd = close < 0 || close >= line.end ? line.end : close;
    const QByteArray name = text.mid(line.start + 1, nameEnd - line.start - 1).trimmed();
    return qstricmp(name.constData(), "general") == 0;
}

// The key of a line as Qt reads it: spaces and tabs before "=" trimmed, "\"
// read as "/", "%XX" and "%UXXXX" as the character of that hex code (in
// whatever form QByteArray::toUShort takes).
QString keyOf(const QByteArray& text, const Line& line) {
    int end = line.equals;
    while (end > line.start && (text.at(end - 1) == ' ' || text.at(end - 1) == '\t')) --end;
    QString key;
    for (int index = line.start; index < end;) {
        const char byte = text.at(index);
        if (byte == '\\') {
            key += QLatin1Char('/');
            ++index;
            continue;
        }
        if (byte != '%' || index == end - 1) {
            key += QLatin1Char(byte);
            ++index;
            continue;
        }
        const int digits = text.at(index + 1) == 'U' ? 4 : 2;
        const int first = index + 1 + (digits == 4 ? 1 : 0);
        bool ok = false;
        const ushort unit = first + digits <= end ? text.mid(first, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            key += QLatin1Char('%');
            ++index;
            continue;
        }
        key += QChar(unit);
        index = first + digits;
    }
    return key;
}

// A stretch of text whose key lines Qt reads together: from the start of the
// text, or from the end of a heading's line, to the next heading.
struct Section {
    int begin = 0;
    int end = 0;
    bool topLevel = true;
};

// Qt reads the headings past a byte-order mark, but keeps the mark in the
// stretch before the first heading, where it becomes part of the first key.
QVector<Section> sectionsOf(const QByteArray& text) {
    QVector<Section> sections{{0, 0, true}};
    int position = text.startsWith(byteOrderMark) ? byteOrderMark.size() : 0;
    Line line;
    while (readLine(text, text.size(), position, line)) {
        if (text.at(line.start) != '[') continue;
        sections.last().end = line.start;
        sections.append({position, 0, opensTopLevel(text, line)});
    }
    sections.last().end = text.size();
    return sections;
}

// Where a line ends for a reader of the text: after the line end that
// follows it, "\r\n" taken as one (the end of the text when none follows).
int afterLineEnd(const QByteArray& text, int position) {
    while (position < text.size() && !isLineEnd(text.at(position))) ++position;
    if (position == text.size()) return position;
    return text.mid(position, 2) == "\r\n" ? position + 2 : position + 1;
}

// The stretches of the lines that Qt reads as one of the keys at the top
// level, each with the spaces and tabs before it and its line end; a comment
// after one on its line stays.
QVector<std::pair<int, int>> linesOfKeys(const QByteArray& text, const QVector<Section>& sections,
                                         const QMap<QString, QVariant>& keys) {
    QVector<std::pair<int, int>> lines;
    for (const Section& section : sections) {
        if (!section.topLevel) continue;
        int position = section.begin;
        Line line;
        while (readLine(text, section.end, position, line)) {
            if (line.equals < 0 || !keys.contains(keyOf(text, line))) continue;
            int begin = line.start;
            while (begin > section.begin && (text.at(begin - 1) == ' ' || text.at(begin - 1) == '\t')) --begin;
            const int end =
                line.end < text.size() && text.at(line.end) == ';' ? line.end : afterLineEnd(text, line.end);
            lines.append({begin, end});
        }
    }
    return lines;
}

// Where the block of keys goes: after a byte-order mark and after a key line
// joined to it (which keeps the mark as part of its key only there).
int blockPosition(const QByteArray& text, const QVector<Section>& sections) {
    if (!text.startsWith(byteOrderMark)) return 0;
    int position = 0;
    Line line;
    if (readLine(text, sections.first().end, position, line) && line.equals >= 0) {
        return afterLineEnd(text, line.end);
    }
    return byteOrderMark.size();
}

QByteArray withoutStretches(const QByteArray& text, int from, const QVector<std::pair<int, int>>& stretches) {
    QByteArray rest;
    int position = from;
    for (const auto& [begin, end] : stretches) {
        rest += text.mid(position, begin - position);
        position = end;
    }
    return rest + text.mid(position);
}

// Throws for a key or a value the text cannot hold.
void requireWritableSetting(const QString& key, const QVariant& value) {
    if (!isPlainKey(key)) {
        throw std::invalid_argument("a setting's key must be a plain name without a group: " + key.toStdString());
    }
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return;
    default:
        throw std::invalid_argument(std::string("the setting ") + key.toStdString() + " cannot hold a value of type " +
                                    (value.typeName() != nullptr ? value.typeName() : "invalid"));
    }
}

}  // namespace

QByteArray iniTextWithChanges(const QByteArray& text, const QMap<QString, QVariant>& changes) {
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        requireWritableSetting(change.key(), change.value());
    }
    if (changes.isEmpty()) return text;
    const QVector<Section> sections = sectionsOf(text);
    int position = blockPosition(text, sections);
    QByteArray result = text.left(position);
    // a line joined to the mark that ends the text gets its line end
    if (position > byteOrderMark.size() && !isLineEnd(text.at(position - 1))) result += '\n';
    const bool headed = text.mid(position, generalHeading.size()) == generalHeading;
    if (headed) position += generalHeading.size();
    result += generalHeading + keyLines(changes);
    const QByteArray rest = withoutStretches(text, position, linesOfKeys(text, sections, changes));
    // a blank line before what follows, as Qt's writer leaves between groups
    if (!headed && !rest.isEmpty()) result += '\n';
    return result + rest;
}

}  // namespace kelo
