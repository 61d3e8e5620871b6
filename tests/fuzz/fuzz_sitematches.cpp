// SPDX-License-Identifier: MIT
// "Site Matches.ini", which a person may edit and the host rewrites at every setMatch, on any
// text: what it reads is kept by a write and read back the same (sites valid and lower case,
// keys not empty); and any key the extension may send is written on one line of its own and
// read back as it was.
//
// Input: the file's text; its first up to 200 UTF-16 units, as UTF-8, are also a key.
#include "host/sitematches.h"

#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

using FuzzCheck::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    const SiteMatches::AllMatches read = SiteMatches::parse(text);
    for (auto site = read.cbegin(); site != read.cend(); ++site) {
        check(SiteMatches::isValidSite(site.key()));
        for (auto line = site.value().cbegin(); line != site.value().cend(); ++line)
            check(!line.key().isEmpty());
    }
    const QByteArray written = SiteMatches::serialize(read);
    check(SiteMatches::parse(written) == read);
    check(SiteMatches::serialize(SiteMatches::parse(written)) == written);

    const QString key = QString::fromUtf8(text).left(SiteMatches::MaxControlLength);
    if (SiteMatches::isValidControl(key)) {
        const QString escaped = SiteMatches::escapeKey(key);
        check(!escaped.contains(u'\n') && !escaped.contains(u'\r') && !escaped.contains(u'='));
        check(SiteMatches::unescapeKey(escaped) == key);
        SiteMatches::AllMatches one;
        one[QStringLiteral("example.org")][key] = QStringLiteral("Program_Name");
        check(SiteMatches::parse(SiteMatches::serialize(one)) == one);
    }
    return 0;
}
