// SPDX-License-Identifier: MIT
#include "platform/profile.h"

#include "platform/files.h"

#include <QList>
#include <QtEndian>

#include <optional>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

QByteArrayView trimBlanks(QByteArrayView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

// ASCII letters only, as the desktop this stands in for compares 8-bit names.
bool equalsNoCase(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

enum class Encoding { Bytes, Utf16LE, Utf16BE };

// One line of the file with its own line end ("" on a last line without one). The rules
// work on text: the line's bytes in an 8-bit file, its UTF-8 form in a UTF-16 one. A
// UTF-16 line also keeps its bytes as stored, so that a line nobody changes is written
// back exactly, even where it holds something UTF-8 cannot carry (a lone surrogate).
struct Line
{
    QByteArray text;
    QByteArray end;
    std::optional<QByteArray> stored;

    void setText(const QByteArray &newText)
    {
        text = newText;
        stored.reset();
    }
};

// The whole file as the rules see it.
struct IniText
{
    Encoding encoding = Encoding::Bytes;
    QList<Line> lines;
    QByteArray tail; // an odd last byte of a UTF-16 file, kept as it was
};

QList<Line> splitLines(const QByteArray &data)
{
    QList<Line> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        const qsizetype endLength =
            (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ? 2 : 1;
        lines.append({data.mid(start, i - start), data.mid(i, endLength), std::nullopt});
        i += endLength - 1;
        start = i + 1;
    }
    if (start < data.size())
        lines.append({data.mid(start), QByteArray(), std::nullopt});
    return lines;
}

char16_t unitAt(const QByteArray &data, qsizetype offset, Encoding encoding)
{
    const auto *at = reinterpret_cast<const uchar *>(data.constData()) + offset;
    return encoding == Encoding::Utf16LE ? qFromLittleEndian<quint16>(at)
                                         : qFromBigEndian<quint16>(at);
}

// Splits a UTF-16 file (after its byte-order mark) into lines, at the same line ends as an
// 8-bit one.
QList<Line> splitUtf16Lines(const QByteArray &data, Encoding encoding)
{
    QList<Line> lines;
    const qsizetype units = (data.size() - 2) / 2;
    const auto offsetOf = [](qsizetype unit) { return 2 + 2 * unit; };
    const auto lineFrom = [&](qsizetype first, qsizetype count, QByteArray end) {
        QString text(count, Qt::Uninitialized);
        for (qsizetype i = 0; i < count; ++i)
            text[i] = QChar(unitAt(data, offsetOf(first + i), encoding));
        lines.append({text.toUtf8(), std::move(end), data.mid(offsetOf(first), 2 * count)});
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t c = unitAt(data, offsetOf(i), encoding);
        if (c != u'\n' && c != u'\r')
            continue;
        const bool crlf =
            c == u'\r' && i + 1 < units && unitAt(data, offsetOf(i + 1), encoding) == u'\n';
        lineFrom(start, i - start,
                 crlf ? QByteArrayLiteral("\r\n")
                      : (c == u'\r' ? QByteArrayLiteral("\r") : QByteArrayLiteral("\n")));
        if (crlf)
            ++i;
        start = i + 1;
    }
    if (start < units)
        lineFrom(start, units - start, QByteArray());
    return lines;
}

IniText parseText(const QByteArray &data)
{
    IniText ini;
    if (data.startsWith("\xff\xfe"))
        ini.encoding = Encoding::Utf16LE;
    else if (data.startsWith("\xfe\xff"))
        ini.encoding = Encoding::Utf16BE;
    if (ini.encoding == Encoding::Bytes) {
        ini.lines = splitLines(data);
        return ini;
    }
    ini.lines = splitUtf16Lines(data, ini.encoding);
    if (data.size() % 2 != 0)
        ini.tail = data.right(1);
    return ini;
}

void appendUtf16(QByteArray &out, const QByteArray &utf8, Encoding encoding)
{
    const QString text = QString::fromUtf8(utf8);
    const qsizetype at = out.size();
    out.resize(at + 2 * text.size());
    auto *to = reinterpret_cast<uchar *>(out.data()) + at;
    for (qsizetype i = 0; i < text.size(); ++i, to += 2) {
        if (encoding == Encoding::Utf16LE)
            qToLittleEndian<quint16>(text[i].unicode(), to);
        else
            qToBigEndian<quint16>(text[i].unicode(), to);
    }
}

QByteArray toBytes(const IniText &ini)
{
    QByteArray out;
    if (ini.encoding == Encoding::Bytes) {
        for (const Line &line : ini.lines)
            out += line.text + line.end;
        return out;
    }
    out = ini.encoding == Encoding::Utf16LE ? QByteArrayLiteral("\xff\xfe")
                                            : QByteArrayLiteral("\xfe\xff");
    for (const Line &line : ini.lines) {
        if (line.stored)
            out += *line.stored;
        else
            appendUtf16(out, line.text, ini.encoding);
        appendUtf16(out, line.end, ini.encoding);
    }
    return out + ini.tail;
}

// The file's own line end, taken from its first line; LF for a file without one, CRLF
// for a UTF-16 file without one (such files come from Windows).
QByteArray lineEndOf(const IniText &ini)
{
    for (const Line &line : ini.lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return ini.encoding == Encoding::Bytes ? QByteArrayLiteral("\n") : QByteArrayLiteral("\r\n");
}

enum class Kind { Other, Section, Key };

struct Parsed
{
    Kind kind = Kind::Other;
    QByteArrayView name;  // section name or key, blanks trimmed
    QByteArrayView value; // key lines: the value, blanks trimmed
    qsizetype keyEnd = 0; // key lines: where the key's last character ends in the line
};

Parsed parseLine(QByteArrayView text)
{
    Parsed p;
    const QByteArrayView body = trimBlanks(text);
    if (body.isEmpty() || body.front() == ';')
        return p;
    if (body.front() == '[') {
        const qsizetype close = body.indexOf(']');
        if (close > 0) {
            p.kind = Kind::Section;
            p.name = trimBlanks(body.sliced(1, close - 1));
            return p;
        }
    }
    const qsizetype eq = text.indexOf('=');
    if (eq < 0)
        return p;
    p.kind = Kind::Key;
    p.name = trimBlanks(text.first(eq));
    p.value = trimBlanks(text.sliced(eq + 1));
    p.keyEnd = p.name.isEmpty() ? eq : (p.name.data() - text.data()) + p.name.size();
    return p;
}

// Where section and key stand in lines. Only the first section of that name counts.
struct Location
{
    qsizetype sectionLine = -1;
    qsizetype keyLine = -1;
    qsizetype lastKeyLine = -1; // last key line of the section, -1 when it has none
};

Location locate(const QList<Line> &lines, QByteArrayView section, QByteArrayView key)
{
    Location at;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed p = parseLine(lines[i].text);
        if (at.sectionLine < 0) {
            if (p.kind == Kind::Section && equalsNoCase(p.name, section))
                at.sectionLine = i;
            continue;
        }
        if (p.kind == Kind::Section)
            break;
        if (p.kind == Kind::Key) {
            at.lastKeyLine = i;
            if (at.keyLine < 0 && equalsNoCase(p.name, key))
                at.keyLine = i;
        }
    }
    return at;
}

QByteArrayView unquote(QByteArrayView value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

QByteArray cut(QByteArrayView text, int size)
{
    if (size <= 0)
        return QByteArray();
    return text.first(std::min<qsizetype>(text.size(), size - 1)).toByteArray();
}

bool hasLineBreak(QByteArrayView text)
{
    return text.contains('\n') || text.contains('\r');
}

// Names that could not be found again, and line breaks that would make lines of their own,
// are refused rather than written.
bool writable(const ProfileValue &v)
{
    const QByteArrayView section = trimBlanks(v.section);
    const QByteArrayView key = trimBlanks(v.key);
    return !section.isEmpty() && !key.isEmpty() && !section.contains(']') && !key.contains('=') &&
           key.front() != ';' && key.front() != '[' && !hasLineBreak(section) &&
           !hasLineBreak(key) && !hasLineBreak(v.value);
}

// Sets one value in the text by the rules of WritePrivateProfileStringA.
void applyValue(IniText &ini, const ProfileValue &v)
{
    QList<Line> &lines = ini.lines;
    const QByteArrayView section = trimBlanks(v.section);
    const QByteArrayView key = trimBlanks(v.key);
    const QByteArray end = lineEndOf(ini);
    const QByteArray keyLine = key.toByteArray() + '=' + v.value;
    const Location at = locate(lines, section, key);
    if (at.sectionLine < 0) {
        if (!lines.isEmpty() && lines.back().end.isEmpty())
            lines.back().end = end;
        lines.append({'[' + section.toByteArray() + ']', end, std::nullopt});
        lines.append({keyLine, end, std::nullopt});
    } else if (at.keyLine >= 0) {
        Line &line = lines[at.keyLine];
        const Parsed p = parseLine(line.text);
        line.setText(line.text.left(p.keyEnd) + '=' + v.value);
    } else {
        const qsizetype after = at.lastKeyLine >= 0 ? at.lastKeyLine : at.sectionLine;
        if (lines[after].end.isEmpty())
            lines[after].end = end;
        lines.insert(after + 1, {keyLine, end, std::nullopt});
    }
}

bool writeValues(const QList<ProfileValue> &values, const QString &filePath, QString *error)
{
    for (const ProfileValue &v : values) {
        if (!writable(v)) {
            *error = QStringLiteral("a section or key that could not be read back: [") +
                     QString::fromUtf8(v.section) + QStringLiteral("] ") + QString::fromUtf8(v.key);
            return false;
        }
    }

    const std::optional<Files::SaveTarget> target = Files::saveTarget(filePath, error);
    if (!target)
        return false;
    QByteArray data;
    if (target->existed) {
        ReadResult content = Files::readWholeFile(target->path);
        if (!content.ok()) {
            *error = QStringLiteral("cannot read the file");
            return false;
        }
        data = std::move(content.bytes);
    }

    IniText ini = parseText(data);
    for (const ProfileValue &v : values)
        applyValue(ini, v);
    const QByteArray result = toBytes(ini);

    Files::removeStaleTemporaries(*target);
    if (target->existed && result == data)
        return true;
    return Files::replaceFile(*target, result, error);
}

} // namespace

QByteArray GetPrivateProfileStringA(const QByteArray &section, const QByteArray &key,
                                    const QByteArray &defaultValue, int size,
                                    const QString &filePath)
{
    // As on the desktop this stands in for, blanks at the end of the default are dropped.
    QByteArrayView fallback = defaultValue;
    while (!fallback.isEmpty() && isBlank(fallback.back()))
        fallback.chop(1);

    const QByteArrayView wantedSection = trimBlanks(section);
    const QByteArrayView wantedKey = trimBlanks(key);
    if (wantedSection.isEmpty() || wantedKey.isEmpty())
        return cut(fallback, size);
    const ReadResult read = Files::readWholeFile(filePath);
    if (!read.ok())
        return cut(fallback, size);
    const IniText ini = parseText(read.bytes);
    const Location at = locate(ini.lines, wantedSection, wantedKey);
    if (at.keyLine < 0)
        return cut(fallback, size);
    return cut(unquote(parseLine(ini.lines[at.keyLine].text).value), size);
}

bool WritePrivateProfileStringA(const QByteArray &section, const QByteArray &key,
                                const QByteArray &value, const QString &filePath)
{
    QString ignored;
    return writeValues({{section, key, value}}, filePath, &ignored);
}

bool writeProfileValues(const QList<ProfileValue> &values, const QString &filePath, QString *error)
{
    QString ignored;
    return writeValues(values, filePath, error ? error : &ignored);
}
