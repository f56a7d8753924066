#include "kelo/app/IniText.h"

#include <QDataStream>
#include <QIODevice>
#include <QLocale>
#include <QVector>

#include <algorithm>
#include <map>

namespace kelo {

namespace {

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

// A key (or a group's name) as it stands left of "=" (or in brackets).
QByteArray escapedKey(const QString& key) {
    QByteArray escaped;
    for (const QChar character : key) {
        const char16_t unit = character.unicode();
        if (unit == u'/') {
            escaped += '\\';
        } else if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') ||
                   unit == u'_' || unit == u'-' || unit == u'.') {
            escaped += static_cast<char>(unit);
        } else if (unit <= 0xFF) {
            escaped += '%' + QByteArray::number(unit, 16).rightJustified(2, '0').toUpper();
        } else {
            escaped += "%U" + QByteArray::number(unit, 16).rightJustified(4, '0').toUpper();
        }
    }
    return escaped;
}

// The reverse of escapedKey for a key read from the file, in the form
// QSettings gives it: "/" between its parts, none at either end.
QString unescapedKey(const QByteArray& escaped) {
    QString key;
    for (int index = 0; index < escaped.size(); ++index) {
        const char byte = escaped.at(index);
        if (byte == '\\') {
            key += QLatin1Char('/');
            continue;
        }
        if (byte == '%') {
            const int length = index + 1 < escaped.size() && escaped.at(index + 1) == 'U' ? 4 : 2;
            const int start = index + 1 + (length == 4 ? 1 : 0);
            bool ok = false;
            const unsigned unit = escaped.mid(start, length).toUInt(&ok, 16);
            if (ok && start + length <= escaped.size()) {
                key += QChar(static_cast<char16_t>(unit));
                index = start + length - 1;
                continue;
            }
        }
        key += QLatin1Char(byte);
    }
    QString normalised;
    for (const QString& part : key.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!normalised.isEmpty()) normalised += QLatin1Char('/');
        normalised += part;
    }
    return normalised;
}

// Qt keeps "General" for the keys without a group; a group of that name, in
// any case, is written "%General".
QByteArray escapedGroup(const QString& group) {
    if (group.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) return "%General";
    return escapedKey(group);
}

QString unescapedGroup(const QByteArray& escaped) {
    if (escaped == "%General") return QStringLiteral("General");
    if (escaped.compare("general", Qt::CaseInsensitive) == 0) return {};
    return unescapedKey(escaped);
}

// The value as text before escaping, in the forms QSettings reads back as
// the same type.
QString valueText(const QVariant& value) {
    switch (value.userType()) {
    case QMetaType::UnknownType: return QStringLiteral("@Invalid()");
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.contains(QChar(0))) return QStringLiteral("@String(") + text + QLatin1Char(')');
        if (text.startsWith(QLatin1Char('@'))) return QLatin1Char('@') + text;
        return text;
    }
    case QMetaType::QByteArray:
    {
        const QByteArray bytes = value.toByteArray();
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong: return QString::number(value.toULongLong());
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default: {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_4_0);
        stream << value;
        return QStringLiteral("@Variant(") + QString::fromLatin1(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    }
}

// A value as it stands right of "=". A hex escape takes every hex digit that
// follows it, so a digit right after one is escaped too.
QByteArray escapedValue(const QVariant& value) {
    const QString text = valueText(value);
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

// One line as QSettings reads it: it goes on over a line end inside double
// quotes or after a backslash, and a ";" outside quotes makes the rest of
// the line a comment.
struct Line {
    int begin = 0;
    int end = 0;   // where its line end starts (or the end of the text)
    int next = 0;  // after its line end
    bool ended = false;  // by a line end, not by the end of the text
    bool clean = true;   // not inside quotes or a continuation at the end of the text
    bool isGroup = false;
    QString group;  // the group a group line opens; the group a key line is in
    bool isKey = false;
    QString key;      // within its group
    QString fullKey;  // with its group, as QSettings names it
};

bool isLineEnd(char byte) { return byte == '\n' || byte == '\r'; }

Line readLine(const QByteArray& text, int begin, const QString& group) {
    Line line;
    line.begin = begin;
    line.group = group;
    bool inQuotes = false;
    int commentAt = -1;
    int equalsAt = -1;
    int index = begin;
    const int size = text.size();
    while (index < size) {
        const char byte = text.at(index);
        if (isLineEnd(byte) && !inQuotes) {
            line.end = index;
            line.ended = true;
            index += (byte == '\r' && index + 1 < size && text.at(index + 1) == '\n') ? 2 : 1;
            break;
        }
        if (commentAt >= 0 || (isLineEnd(byte) && inQuotes)) {
            ++index;
            continue;
        }
        if (byte == '\\') {
            // a backslash before a line end joins the next line; before
            // anything else it escapes that character
            if (index + 1 < size && isLineEnd(text.at(index + 1))) {
                const char first = text.at(index + 1);
                index += 2;
                if (index < size && isLineEnd(text.at(index)) && text.at(index) != first) ++index;
                if (index >= size) line.clean = false;
                continue;
            }
            index += 2;
            continue;
        }
        if (byte == '"') inQuotes = !inQuotes;
        if (byte == ';' && !inQuotes) commentAt = index;
        if (byte == '=' && !inQuotes && equalsAt < 0) equalsAt = index;
        ++index;
    }
    if (!line.ended) {
        line.end = size;
        if (inQuotes) line.clean = false;
    }
    line.next = std::min(index, size);

    const QByteArray content = text.mid(begin, (commentAt >= 0 ? commentAt : line.end) - begin).trimmed();
    if (content.startsWith('[')) {
        const int close = content.indexOf(']');
        line.isGroup = true;
        line.group = unescapedGroup(content.mid(1, close < 0 ? -1 : close - 1).trimmed());
        return line;
    }
    if (equalsAt >= 0 && (commentAt < 0 || equalsAt < commentAt)) {
        line.key = unescapedKey(text.mid(begin, equalsAt - begin).trimmed());
        line.isKey = !line.key.isEmpty();
        line.fullKey = group.isEmpty() ? line.key : group + QLatin1Char('/') + line.key;
    }
    return line;
}

QVector<Line> readLines(const QByteArray& text) {
    QVector<Line> lines;
    QString group;
    for (int begin = 0; begin < text.size();) {
        const Line line = readLine(text, begin, group);
        if (line.isGroup) group = line.group;
        lines.append(line);
        begin = line.next;
    }
    return lines;
}

// The group of a QSettings key and the key within it: "keys/block_key/x"
// is key "block_key/x" of group "keys"; a key without "/" has no group.
std::pair<QString, QString> splitKey(const QString& key) {
    const QString normalised = unescapedKey(escapedKey(key));
    const int slash = normalised.indexOf(QLatin1Char('/'));
    if (slash < 0) return {QString(), normalised};
    return {normalised.left(slash), normalised.mid(slash + 1)};
}

// Qt's order: the keys without a group first, then the groups by name.
bool groupBefore(const QString& first, const QString& second) {
    if (first.isEmpty() != second.isEmpty()) return first.isEmpty();
    return first < second;
}

struct Edit {
    int begin;
    int end;
    QByteArray replacement;
};

QByteArray groupLine(const QString& group) {
    return '[' + (group.isEmpty() ? QByteArray("General") : escapedGroup(group)) + "]\n";
}

}  // namespace

QByteArray iniTextWithChanges(const QByteArray& text, const QMap<QString, QVariant>& changes) {
    // the changed keys by group, each group's keys in Qt's order
    std::map<QString, std::map<QString, QVariant>, bool (*)(const QString&, const QString&)> byGroup(&groupBefore);
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        const auto [group, key] = splitKey(change.key());
        if (!key.isEmpty()) byGroup[group][key] = change.value();
    }
    const QVector<Line> lines = readLines(text);
    QVector<Edit> edits;
    for (const auto& [group, keys] : byGroup) {
        // New keys go into the first stretch of their group: from its heading
        // (or, without one, its first key) to the next heading.
        int first = -1;
        for (int index = 0; index < lines.size() && first < 0; ++index) {
            const Line& line = lines.at(index);
            if (line.group == group && (line.isGroup || line.isKey)) first = index;
        }
        int stretchEnd = lines.size();
        for (int index = first + 1; first >= 0 && index < lines.size() && stretchEnd == lines.size(); ++index) {
            if (lines.at(index).isGroup) stretchEnd = index;
        }

        QByteArray newLines;
        for (const auto& [key, value] : keys) {
            const QString fullKey = group.isEmpty() ? key : group + QLatin1Char('/') + key;
            const QByteArray keyLine = escapedKey(key) + '=' + escapedValue(value);
            bool replaced = false;
            for (const Line& line : lines) {
                if (!line.isKey || line.fullKey != fullKey) continue;
                if (!replaced) {
                    edits.append({line.begin, line.end, keyLine + (line.ended ? "" : "\n")});
                } else {
                    edits.append({line.begin, line.next, {}});
                }
                replaced = true;
            }
            if (replaced) continue;
            if (first < 0) {
                newLines += keyLine + '\n';
                continue;
            }
            int before = -1;
            int lastKey = -1;
            for (int index = first; index < stretchEnd; ++index) {
                if (!lines.at(index).isKey) continue;
                if (before < 0 && key < lines.at(index).key) before = index;
                lastKey = index;
            }
            if (before >= 0) {
                edits.append({lines.at(before).begin, lines.at(before).begin, keyLine + '\n'});
                continue;
            }
            const Line& after = lines.at(lastKey >= 0 ? lastKey : first);
            if (after.ended) {
                edits.append({after.next, after.next, keyLine + '\n'});
            } else if (after.clean) {
                edits.append({after.end, after.end, '\n' + keyLine});
            } else {
                // a value open to the end of the text would take in what follows
                edits.append({after.begin, after.begin, keyLine + '\n'});
            }
        }
        if (newLines.isEmpty()) continue;

        // A new group goes before the first heading of a group after it in
        // Qt's order ("[General]" before every heading), else at the end.
        const QByteArray block = groupLine(group) + newLines;
        int before = -1;
        for (int index = 0; index < lines.size() && before < 0; ++index) {
            if (lines.at(index).isGroup && groupBefore(group, lines.at(index).group)) before = index;
        }
        // Nothing can follow a value open to the end of the text: the group
        // then goes before the first heading, or before everything, with
        // the keys that had no heading put under "[General]".
        if (before < 0 && !lines.isEmpty() && !lines.last().clean) {
            for (int index = 0; index < lines.size() && before < 0; ++index) {
                if (lines.at(index).isGroup) before = index;
            }
            if (before < 0) {
                edits.append({0, 0, block + '\n' + groupLine(QString())});
                continue;
            }
        }
        if (before >= 0) {
            edits.append({lines.at(before).begin, lines.at(before).begin, block + '\n'});
        } else if (lines.isEmpty()) {
            edits.append({0, 0, block});
        } else {
            edits.append({int(text.size()), int(text.size()), (lines.last().ended ? "\n" : "\n\n") + block});
        }
    }

    // Applied from the end, so that the positions before each edit hold.
    // At one place the insertions come first, in the order they were made,
    // then the replacement of the line that starts there, if any.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& first, const Edit& second) {
        if (first.begin != second.begin) return first.begin > second.begin;
        return (first.begin == first.end) && (second.begin != second.end);
    });
    QByteArray result = text;
    for (int index = 0; index < edits.size();) {
        const int begin = edits.at(index).begin;
        int end = begin;
        QByteArray replacement;
        for (; index < edits.size() && edits.at(index).begin == begin; ++index) {
            replacement += edits.at(index).replacement;
            end = std::max(end, edits.at(index).end);
        }
        result.replace(begin, end - begin, replacement);
    }
    return result;
}

}  // namespace kelo
