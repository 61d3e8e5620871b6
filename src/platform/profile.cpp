// SPDX-License-Identifier: MIT
#include "platform/profile.h"

#include "platform/files.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool equalsNoCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// One line of the file as it stands, with its own line end ("" on a last line without one).
struct Line
{
    QByteArray text;
    QByteArray end;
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
        lines.append({data.mid(start, i - start), data.mid(i, endLength)});
        i += endLength - 1;
        start = i + 1;
    }
    if (start < data.size())
        lines.append({data.mid(start), QByteArray()});
    return lines;
}

// The file's own line end, taken from its first line; LF for a file without one.
QByteArray lineEndOf(const QList<Line> &lines)
{
    for (const Line &line : lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return QByteArrayLiteral("\n");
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

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Replaces the file at target with data through a temporary file in the same folder, so
// that a crash or a full disk leaves either the old file or the new one, never a torn
// one. On failure the temporary file is removed and the old file is untouched.
bool replaceFile(const QByteArray &target, const QByteArray &data, const struct stat *old)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArrayLiteral(".")
                              : slash == 0 ? QByteArrayLiteral("/")
                                           : target.left(slash);
    const QByteArray base = target.mid(slash + 1);

    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "/." + base + ".tmp-" +
               QByteArray::number(QRandomGenerator::global()->generate(), 16);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool ok = true;
    if (old) {
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
        // Only root can hand the file back to its owner; anyone else owns what it writes.
        if (ok && ::geteuid() == 0 && (old->st_uid != 0 || old->st_gid != 0))
            (void)::fchown(fd, old->st_uid, old->st_gid);
    }
    ok = ok && writeAll(fd, data.constData(), data.size());
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    // Makes the rename itself durable. The new file is in place already, so a failure
    // here is not reported.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool hasLineBreak(QByteArrayView text)
{
    return text.contains('\n') || text.contains('\r');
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
    const std::optional<QByteArray> data = Files::readWholeFile(filePath);
    if (!data)
        return cut(fallback, size);
    const QList<Line> lines = splitLines(*data);
    const Location at = locate(lines, wantedSection, wantedKey);
    if (at.keyLine < 0)
        return cut(fallback, size);
    return cut(unquote(parseLine(lines[at.keyLine].text).value), size);
}

bool WritePrivateProfileStringA(const QByteArray &section, const QByteArray &key,
                                const QByteArray &value, const QString &filePath)
{
    const QByteArrayView wantedSection = trimBlanks(section);
    const QByteArrayView wantedKey = trimBlanks(key);
    // Names that could not be found again, and line breaks that would make lines of
    // their own, are refused rather than written.
    if (wantedSection.isEmpty() || wantedKey.isEmpty() || wantedSection.contains(']') ||
        wantedKey.contains('=') || wantedKey.front() == ';' || wantedKey.front() == '[' ||
        hasLineBreak(wantedSection) || hasLineBreak(wantedKey) || hasLineBreak(value))
        return false;

    QByteArray target = QFile::encodeName(filePath);
    if (target.isEmpty())
        return false;
    // Writing through a link keeps the link and replaces the file it points to.
    const QFileInfo info(filePath);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty())
            target = QFile::encodeName(resolved);
    }

    struct stat old;
    const bool hadFile = ::stat(target.constData(), &old) == 0;
    if (!hadFile && errno != ENOENT)
        return false;
    QByteArray data;
    if (hadFile) {
        // Never replace a folder or a device with a settings file.
        if (!S_ISREG(old.st_mode))
            return false;
        // The new file takes the old one's place by a rename, which the folder allows even
        // where the file itself may not be written: a read-only file, or another user's,
        // must fail as writing it in place would.
        if (!(old.st_mode & S_IWUSR) || ::access(target.constData(), W_OK) != 0)
            return false;
        const std::optional<QByteArray> content = Files::readWholeFile(QFile::decodeName(target));
        if (!content)
            return false;
        data = *content;
    }

    QList<Line> lines = splitLines(data);
    const QByteArray end = lineEndOf(lines);
    const QByteArray keyLine = wantedKey.toByteArray() + '=' + value;
    const Location at = locate(lines, wantedSection, wantedKey);
    if (at.sectionLine < 0) {
        if (!lines.isEmpty() && lines.back().end.isEmpty())
            lines.back().end = end;
        lines.append({'[' + wantedSection.toByteArray() + ']', end});
        lines.append({keyLine, end});
    } else if (at.keyLine >= 0) {
        Line &line = lines[at.keyLine];
        const Parsed p = parseLine(line.text);
        line.text = line.text.left(p.keyEnd) + '=' + value;
    } else {
        const qsizetype after = at.lastKeyLine >= 0 ? at.lastKeyLine : at.sectionLine;
        if (lines[after].end.isEmpty())
            lines[after].end = end;
        lines.insert(after + 1, {keyLine, end});
    }

    QByteArray result;
    result.reserve(data.size() + keyLine.size() + wantedSection.size() + 8);
    for (const Line &line : std::as_const(lines))
        result += line.text + line.end;
    if (hadFile && result == data)
        return true;
    return replaceFile(target, result, hadFile ? &old : nullptr);
}
