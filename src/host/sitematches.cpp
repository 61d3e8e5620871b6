// SPDX-License-Identifier: MIT
#include "host/sitematches.h"

#include "platform/files.h"

#include <QList>
#include <QLockFile>

namespace {

// How long a host waits for another that is storing a match: a save takes milliseconds.
constexpr int LockTimeoutMs = 5000;

// Blanks that the reader trims from keys and values, as a person may write "key = value";
// and the CRs of a file that an editor gave line ends of its own.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

QByteArrayView trimmedBlanks(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// Checks one character of a key of size characters, at position at. '%', '=', control characters
// (tab included) and DEL are always escaped. '[', ';', '#' and a space only at the start, and a
// space only at the end. For example, " a b " is written "%20a b%20", with the middle space kept.
bool needsEscape(QChar c, qsizetype at, qsizetype size)
{
    const char16_t u = c.unicode();
    if (u == u'%' || u == u'=' || u < 0x20 || u == 0x7f)
        return true;
    if (at == 0 && (u == u'[' || u == u';' || u == u'#' || u == u' '))
        return true;
    return at == size - 1 && u == u' ';
}

} // namespace

namespace SiteMatches {

bool isValidSite(QStringView site)
{
    // Upper case is refused, so callers lowercase first: "Example.org" fails, while "example.org"
    // and "[::1]" pass.
    if (site.isEmpty() || site.size() > 253)
        return false;
    for (const QChar c : site) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' ||
                        u == u'-' || u == u'_' || u == u':' || u == u'[' || u == u']';
        if (!ok)
            return false;
    }
    return true;
}

bool isValidControl(QStringView control)
{
    // The size is counted in UTF-16 units, and a lone surrogate is refused.
    return !control.isEmpty() && control.size() <= MaxControlLength && control.isValidUtf16();
}

QString escapeKey(QStringView key)
{
    QString written;
    written.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        // Every escaped character is at most 0x7f, so two hex digits are enough: '=' gives "%3D"
        // and '%' gives "%25".
        if (needsEscape(c, i, key.size()))
            written += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QChar(u'0')).toUpper();
        else
            written += c;
    }
    return written;
}

QString unescapeKey(QStringView written)
{
    // Every %XX in the key is decoded, not only the ones escapeKey writes.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(written.toUtf8()));
}

// Lines are split on '\n', and a last line without one is still read. A section whose name is not
// a valid site clears inSection, so its lines are dropped until the next valid section. The key is
// everything before the first '=' and the value is everything after it, so a value may itself hold
// '='. The key is trimmed before it is unescaped, so an escaped leading or trailing space
// survives.
AllMatches parse(QByteArrayView text)
{
    AllMatches all;
    QString site;
    bool inSection = false;
    while (!text.isEmpty()) {
        qsizetype end = text.indexOf('\n');
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.first(end);
        text = end < text.size() ? text.sliced(end + 1) : QByteArrayView();
        line = trimmedBlanks(line);
        if (line.isEmpty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            site = QString::fromUtf8(line.sliced(1, line.size() - 2)).toLower();
            inSection = isValidSite(site);
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inSection || equals < 0)
            continue;
        const QString key = unescapeKey(QString::fromUtf8(trimmedBlanks(line.first(equals))));
        if (key.isEmpty())
            continue;
        // A key given again in the same section overwrites the earlier value.
        all[site][key] = QString::fromUtf8(trimmedBlanks(line.sliced(equals + 1)));
    }
    return all;
}

// Sites with no matches are left out, and sections are separated by one blank line. QMap iterates
// in sorted order, which gives sorted sites and keys. Only keys are escaped; values are written as
// they are.
QByteArray serialize(const AllMatches &matches)
{
    QByteArray text;
    for (auto site = matches.cbegin(); site != matches.cend(); ++site) {
        if (site.value().isEmpty())
            continue;
        if (!text.isEmpty())
            text += '\n';
        text += '[' + site.key().toUtf8() + "]\n";
        for (auto line = site.value().cbegin(); line != site.value().cend(); ++line)
            text += escapeKey(line.key()).toUtf8() + '=' + line.value().toUtf8() + '\n';
    }
    return text;
}

Matches read(const QString &path, const QString &site)
{
    const ReadResult file = Files::readWholeFile(path);
    if (!file.ok())
        return {};
    // The site is lowercased to meet parse's lowercased section names.
    return parse(file.bytes).value(site.toLower());
}

// The whole file is rewritten from what parse kept. Comments and sections with invalid names are
// therefore dropped on each store. The lock is released when lock is destroyed, after saveFile
// returns.
bool store(const QString &path, const QString &site, const QString &control, const QString &field,
           QString *error)
{
    // Chromium starts a host for each message: two matches learned at once come from two
    // processes, and each must read the file after the other's write, or one is lost.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(LockTimeoutMs)) {
        *error = QStringLiteral("another Quillet holds ") + path;
        return false;
    }
    const ReadResult file = Files::readWholeFile(path);
    // A missing file is not an error: the store writes it fresh.
    if (!file.ok() && file.failure != ReadFailure::NotFound) {
        *error = QStringLiteral("Quillet could not read ") + path + u'.';
        return false;
    }
    AllMatches all = parse(file.bytes);
    all[site.toLower()][control] = field;
    return Files::saveFile(path, serialize(all), error);
}

} // namespace SiteMatches
