// SPDX-License-Identifier: MIT
#include "platform/profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns a marker instead of an empty array when the file cannot be opened, so a missing file
// never matches an expected empty content such as the "replace with empty value" rows.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// The QVERIFY and QCOMPARE here return only from this helper, but QTest still records the failure
// for the running test. Truncate makes shorter content fully replace a longer file left by an
// earlier step.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A null QByteArray still creates an empty file here; callers that want no file at all skip
    // the call instead.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Comparing the written count with the size catches a short write, which would otherwise leave
    // a partial profile behind.
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every entry of folder, hidden ones included: a leftover temporary file shows here.
QStringList entriesOf(const QString &folder)
{
    // Hidden catches the dot-named temporaries a save makes; System also lists FIFOs and broken
    // links, so the FIFO and link cases show up. Sorting makes the listing independent of
    // directory order.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    // Sorted so that the expected lists in the tests can be written in alphabetical order.
    names.sort();
    return names;
}

// Sets or clears the immutable flag: no entry can be made in such a folder and such a file
// cannot be replaced, even by root.
bool setImmutable(const QString &path, bool on)
{
    // O_RDONLY opens folders as well as files, and O_NONBLOCK keeps the open from waiting on a
    // special file. Setting the flag needs privileges, so callers treat false as "cannot be done
    // here" and skip.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first so that only the immutable bit changes and any other
    // attribute of the file is kept.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Sets or clears just the one bit, leaving the rest of the flags as they were read.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    // False when the file system has no such flags or the process may not change them.
    return ok;
}

// text in UTF-16 with its byte-order mark, as Windows writes a Unicode profile file.
QByteArray inUtf16(const QString &text, bool bigEndian)
{
    // Each QChar is one UTF-16 code unit written as two bytes, so a lone surrogate passes through
    // unchanged. Example: 'A' (0x0041) gives the bytes 00 41 in big-endian order and 41 00 in
    // little-endian order, after the two-byte mark.
    QByteArray bytes = bigEndian ? QByteArray("\xfe\xff") : QByteArray("\xff\xfe");
    for (const QChar c : text) {
        // High and low byte of the code unit; their order is chosen per byte order on the next
        // line.
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xff);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

// Rows written as "Section|key|value" lines, one row a line.
QList<ProfileValue> rowsOf(const QByteArray &text)
{
    // Builds the input of writeProfileValues from compact test text. Example: "A|k|1\nB|j|2\n"
    // gives the rows {A, k, 1} and {B, j, 2}.
    QList<ProfileValue> rows;
    for (const QByteArray &line : text.split('\n')) {
        // Skips the empty piece after the final line feed, and any blank line.
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split('|');
        // value() gives an empty array for a missing part, so a short line becomes a row with
        // empty fields instead of failing; any part after the third is dropped.
        rows.append({parts.value(0), parts.value(1), parts.value(2)});
    }
    return rows;
}

// The six rows of the settings as a save writes them.
const QByteArray SixRows = "Position Left|LocalPadsForm|3600\n"
                           "Position Top|LocalPadsForm|14850\n"
                           "Position Left|ClipboardTextForm|-120\n"
                           "Position Top|ClipboardTextForm|127.5\n"
                           "Form Status|ClipboardTextFormVisible|True\n"
                           "Docking Status|DockForms|False\n";

// Sets the modification time of path to seconds ago.
bool age(const QString &path, int seconds)
{
    // Index 0 is the access time and index 1 the modification time; both are set to the same
    // moment.
    struct timespec times[2];
    // The time is counted back from now, so the age is relative to when the save runs moments
    // later.
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - seconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    // AT_SYMLINK_NOFOLLOW ages the link itself rather than Quillet.ini behind it, so the "a link"
    // case has an old link while the target keeps its own time.
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) ==
           0;
}

} // namespace

// Covers the profile reader and writer: reads against hand-written files, single and batch writes
// compared byte for byte, UTF-16 files, cleanup of leftover temporaries, and saves that must fail
// without touching anything.
class TestProfile : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and before each data row, so each case starts in a fresh,
    // empty folder.
    void init();

    void read_data();
    void read();
    void readMissingFile();

    void write_data();
    void write();
    void writeSettingsIntoNewFile();
    void writeThenReadBack();
    void writeRefusesUnfindableNames_data();
    void writeRefusesUnfindableNames();
    void writeKeepsModeAndLink();

    void batchEqualsSingleWrites_data();
    void batchEqualsSingleWrites();
    void batchRefusedWhole();
    void batchReplacesFileOnce();
    void utf16_data();
    void utf16();
    void utf16KeepsWhatUtf8CannotCarry();
    void staleTemporaries_data();
    void staleTemporaries();

    // Each failure case checks that the save reports failure, leaves the old content as it was and
    // leaves no temporary file.
    void failedSaveUnderRegularFile();
    void failedSaveFolderNotWritable();
    void failedSaveWriteError();
    void failedSaveRenameRefused();
    void failedSaveTargetIsFolder();
    void failedSaveReadOnlyFile();
    void failedSaveTargetIsFifo();

private:
    // Held in a unique_ptr so init() can replace the folder; the old QTemporaryDir is destroyed
    // and removes its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The profile path inside the folder; no file exists there until a test makes one.
    QString m_ini;
};

void TestProfile::init()
{
    // Destroying the previous folder with its files here also clears anything a failed case left
    // behind.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_ini = m_dir->filePath(QStringLiteral("Quillet.ini"));
}

void TestProfile::read_data()
{
    // size plays the role of a caller's buffer: the result holds at most size - 1 bytes, leaving
    // room for a terminator.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("defaultValue");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("expected");

    // Two sections sharing one key name, so a row can show that the section decides which value is
    // found.
    const QByteArray basic = "[Position Left]\nLocalPadsForm=795\nClipboardTextForm=-120\n"
                             "[Position Top]\nLocalPadsForm=9000\n";
    QTest::newRow("plain") << basic << QByteArray("Position Left") << QByteArray("LocalPadsForm")
                           << QByteArray("d") << 8 << QByteArray("795");
    QTest::newRow("second section")
        << basic << QByteArray("Position Top") << QByteArray("LocalPadsForm") << QByteArray("d")
        << 8 << QByteArray("9000");
    // Section and key names match without regard to case.
    QTest::newRow("case of names")
        << basic << QByteArray("POSITION left") << QByteArray("clipboardtextFORM")
        << QByteArray("d") << 8 << QByteArray("-120");
    QTest::newRow("missing key") << basic << QByteArray("Position Top")
                                 << QByteArray("ClipboardTextForm") << QByteArray("12") << 8
                                 << QByteArray("12");
    QTest::newRow("missing section")
        << basic << QByteArray("Form Status") << QByteArray("LocalPadsForm") << QByteArray("-1")
        << 8 << QByteArray("-1");
    // A key that is present with an empty value gives the empty value, not the default.
    QTest::newRow("empty value is not the default")
        << QByteArray("[A]\nk=\n") << QByteArray("A") << QByteArray("k") << QByteArray("def") << 8
        << QByteArray("");
    QTest::newRow("blank value is not the default")
        << QByteArray("[A]\nk =   \n") << QByteArray("A") << QByteArray("k") << QByteArray("def")
        << 8 << QByteArray("");
    // Blanks and tabs are trimmed on both sides of the key and the value, while the blank inside
    // "1 2" stays.
    QTest::newRow("blanks around key and value")
        << QByteArray("[A]\n \t k \t=  1 2 \t\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("d") << 8 << QByteArray("1 2");
    QTest::newRow("blanks around requested names")
        << QByteArray("[A]\nk=v\n") << QByteArray(" A ") << QByteArray("\tk ") << QByteArray("d")
        << 8 << QByteArray("v");
    QTest::newRow("section header with blanks")
        << QByteArray("[ Position Left ]\nLocalPadsForm=5\n") << QByteArray("Position Left")
        << QByteArray("LocalPadsForm") << QByteArray("d") << 8 << QByteArray("5");
    QTest::newRow("text after header")
        << QByteArray("[A] ; note\nk=v\n") << QByteArray("A") << QByteArray("k") << QByteArray("d")
        << 8 << QByteArray("v");
    // After trimming, one pair of matching quotes around the whole value is removed, and blanks
    // inside the quotes stay.
    QTest::newRow("double quotes") << QByteArray("[A]\nk= \"1 2\" \n") << QByteArray("A")
                                   << QByteArray("k") << QByteArray("d") << 8 << QByteArray("1 2");
    QTest::newRow("single quotes") << QByteArray("[A]\nk='x'\n") << QByteArray("A")
                                   << QByteArray("k") << QByteArray("d") << 8 << QByteArray("x");
    // Only the outer pair goes: ""x"" gives "x" with its inner quotes.
    QTest::newRow("one pair only")
        << QByteArray("[A]\nk=\"\"x\"\"\n") << QByteArray("A") << QByteArray("k") << QByteArray("d")
        << 8 << QByteArray("\"x\"");
    QTest::newRow("quotes that differ stay")
        << QByteArray("[A]\nk=\"x'\n") << QByteArray("A") << QByteArray("k") << QByteArray("d") << 8
        << QByteArray("\"x'");
    QTest::newRow("lone quote stays")
        << QByteArray("[A]\nk=\"\n") << QByteArray("A") << QByteArray("k") << QByteArray("d") << 8
        << QByteArray("\"");
    QTest::newRow("empty quotes") << QByteArray("[A]\nk=\"\"\n") << QByteArray("A")
                                  << QByteArray("k") << QByteArray("d") << 8 << QByteArray("");
    // With size 8 at most 7 bytes come back: "-123.456" has 8 characters and is cut to "-123.45".
    QTest::newRow("value cut to size - 1")
        << QByteArray("[A]\nk=-123.456\n") << QByteArray("A") << QByteArray("k") << QByteArray("d")
        << 8 << QByteArray("-123.45");
    // Unquoting comes first and the cut after: the 10 letters lose their quotes, then keep 7,
    // "abcdefg".
    QTest::newRow("quoted value cut after unquoting")
        << QByteArray("[A]\nk=\"abcdefghij\"\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("d") << 8 << QByteArray("abcdefg");
    QTest::newRow("default cut to size - 1")
        << QByteArray("[A]\n") << QByteArray("A") << QByteArray("k") << QByteArray("123456789") << 8
        << QByteArray("1234567");
    // The default is cut and loses its trailing blanks but keeps the leading one: " 12  " gives "
    // 12".
    QTest::newRow("default loses trailing blanks")
        << QByteArray("") << QByteArray("A") << QByteArray("k") << QByteArray(" 12  ") << 8
        << QByteArray(" 12");
    // Size 1 leaves room only for the terminator, so even a found value comes back empty; zero and
    // negative sizes do the same.
    QTest::newRow("size one") << basic << QByteArray("Position Left") << QByteArray("LocalPadsForm")
                              << QByteArray("d") << 1 << QByteArray("");
    QTest::newRow("size zero") << basic << QByteArray("Position Left")
                               << QByteArray("LocalPadsForm") << QByteArray("d") << 0
                               << QByteArray("");
    QTest::newRow("size negative") << QByteArray("") << QByteArray("A") << QByteArray("k")
                                   << QByteArray("d") << -5 << QByteArray("");
    // The second line differs only in case, so it is the same key; the first line found is the one
    // returned.
    QTest::newRow("first duplicate key wins")
        << QByteArray("[A]\nk=1\nK=2\n") << QByteArray("A") << QByteArray("k") << QByteArray("d")
        << 8 << QByteArray("1");
    QTest::newRow("first duplicate section wins")
        << QByteArray("[A]\nk=1\n[B]\nk=3\n[a]\nk=2\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("d") << 8 << QByteArray("1");
    // The search stays in the first matching section: the later [A] holds k, yet the default comes
    // back.
    QTest::newRow("later duplicate section is not searched")
        << QByteArray("[A]\nx=1\n[A]\nk=2\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("d") << 8 << QByteArray("d");
    QTest::newRow("comment line") << QByteArray("[A]\n;k=1\n  ; k=2\nk=3\n") << QByteArray("A")
                                  << QByteArray("k") << QByteArray("d") << 8 << QByteArray("3");
    // A commented header opens no section, so the k=1 after it belongs to none.
    QTest::newRow("commented section")
        << QByteArray(";[A]\nk=1\n") << QByteArray("A") << QByteArray("k") << QByteArray("d") << 8
        << QByteArray("d");
    QTest::newRow("key before any section")
        << QByteArray("k=1\n[A]\nj=2\n") << QByteArray("A") << QByteArray("k") << QByteArray("d")
        << 8 << QByteArray("d");
    QTest::newRow("key of another section")
        << QByteArray("[A]\nj=1\n[B]\nk=2\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("d") << 8 << QByteArray("d");
    QTest::newRow("value holding equals sign")
        << QByteArray("[A]\nk=a=b\n") << QByteArray("A") << QByteArray("k") << QByteArray("d") << 8
        << QByteArray("a=b");
    // A line without an equals sign is skipped, and the search goes on to the next line.
    QTest::newRow("line without equals sign")
        << QByteArray("[A]\nk\nk=2\n") << QByteArray("A") << QByteArray("k") << QByteArray("d") << 8
        << QByteArray("2");
    QTest::newRow("CRLF") << QByteArray("[A]\r\nj=0\r\nk=12\r\n[B]\r\n") << QByteArray("A")
                          << QByteArray("k") << QByteArray("d") << 8 << QByteArray("12");
    // Bare CR ends lines as well, so [B] is found as its own section.
    QTest::newRow("CR only") << QByteArray("[A]\rj=0\rk=12\r[B]\rk=3\r") << QByteArray("B")
                             << QByteArray("k") << QByteArray("d") << 8 << QByteArray("3");
    QTest::newRow("no final line end")
        << QByteArray("[A]\nk=12") << QByteArray("A") << QByteArray("k") << QByteArray("d") << 8
        << QByteArray("12");
    QTest::newRow("empty file") << QByteArray("") << QByteArray("A") << QByteArray("k")
                                << QByteArray("d") << 8 << QByteArray("d");
    // A header without its closing bracket is not a section, so the key below it belongs to none.
    QTest::newRow("unclosed header is no section")
        << QByteArray("[A\nk=1\n") << QByteArray("A") << QByteArray("k") << QByteArray("d") << 8
        << QByteArray("d");
}

void TestProfile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, defaultValue);
    QFETCH(int, size);
    QFETCH(QByteArray, expected);

    // Written as raw bytes so the reader sees the exact line ends and blanks of each row.
    writeBytes(m_ini, content);
    // The result is compared as bytes, so the trims, the cut and the fall-back to the default are
    // checked exactly.
    QCOMPARE(GetPrivateProfileStringA(section, key, defaultValue, size, m_ini), expected);
}

void TestProfile::readMissingFile()
{
    // With no file, the default comes back.
    QCOMPARE(GetPrivateProfileStringA("A", "k", "7", 8, m_ini), QByteArray("7"));
    // A folder in place of the file is read as a missing file.
    QCOMPARE(GetPrivateProfileStringA("A", "k", "7", 8, m_dir->path()), QByteArray("7"));
    // Reading never creates the file.
    QVERIFY(!QFile::exists(m_ini));
}

void TestProfile::write_data()
{
    // A null QByteArray means the file is not created at all, while an empty non-null one makes an
    // empty file; write() tells them apart with isNull().
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << QByteArray() << QByteArray("Form Status")
                              << QByteArray("ClipboardTextFormVisible") << QByteArray("True")
                              << QByteArray("[Form Status]\nClipboardTextFormVisible=True\n");
    QTest::newRow("empty file") << QByteArray("") << QByteArray("A") << QByteArray("k")
                                << QByteArray("1") << QByteArray("[A]\nk=1\n");
    // The match ignores case, yet the section and key keep their spelling in the file, and only
    // the value is replaced.
    QTest::newRow("replace keeps key spelling and other lines")
        << QByteArray("; kept\n[position LEFT]\nlocalpadsFORM=1\nOther=2\n")
        << QByteArray("Position Left") << QByteArray("LocalPadsForm") << QByteArray("795")
        << QByteArray("; kept\n[position LEFT]\nlocalpadsFORM=795\nOther=2\n");
    // The key's indentation stays, while the blanks around the equals sign and after the old value
    // go.
    QTest::newRow("replace drops blanks around equals sign")
        << QByteArray("[A]\n  k  =  old  \nz=1\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("new") << QByteArray("[A]\n  k=new\nz=1\n");
    QTest::newRow("replace a value holding equals sign")
        << QByteArray("[A]\nk=a=b\n") << QByteArray("A") << QByteArray("k") << QByteArray("c")
        << QByteArray("[A]\nk=c\n");
    QTest::newRow("replace with empty value")
        << QByteArray("[A]\nk=5\n") << QByteArray("A") << QByteArray("k") << QByteArray("")
        << QByteArray("[A]\nk=\n");
    // The new key goes right after the section's last key line, so the comment and blank line
    // before [B] stay with [B]; the lowercase "a" still finds [A].
    QTest::newRow("new key after last key, before comments and blank lines")
        << QByteArray("[A]\nx=1\n; about B\n\n[B]\ny=2\n") << QByteArray("a") << QByteArray("k")
        << QByteArray("v") << QByteArray("[A]\nx=1\nk=v\n; about B\n\n[B]\ny=2\n");
    QTest::newRow("new key passes unknown lines between keys")
        << QByteArray("[A]\nx=1\nstray\ny=2\n[B]\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("v") << QByteArray("[A]\nx=1\nstray\ny=2\nk=v\n[B]\n");
    // In a section without keys the new key comes right after the header, ahead of the comment.
    QTest::newRow("new key in section without keys")
        << QByteArray("[A]\n; note\n[B]\n") << QByteArray("A") << QByteArray("k") << QByteArray("v")
        << QByteArray("[A]\nk=v\n; note\n[B]\n");
    // A section that is not found is added at the end; the other section's lines are kept byte for
    // byte, blanks included.
    QTest::newRow("new section at end, unknown sections kept")
        << QByteArray("[Other]\nfoo = bar \n;c\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("v") << QByteArray("[Other]\nfoo = bar \n;c\n[A]\nk=v\n");
    QTest::newRow("section header with blanks")
        << QByteArray("[ Position Left ]\nLocalPadsForm=1\n") << QByteArray("Position Left")
        << QByteArray("ClipboardTextForm") << QByteArray("2")
        << QByteArray("[ Position Left ]\nLocalPadsForm=1\nClipboardTextForm=2\n");
    QTest::newRow("first duplicate section written")
        << QByteArray("[A]\nk=1\n[A]\nk=2\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("3") << QByteArray("[A]\nk=3\n[A]\nk=2\n");
    QTest::newRow("first duplicate key written")
        << QByteArray("[A]\nk=1\nk=2\n") << QByteArray("A") << QByteArray("k") << QByteArray("3")
        << QByteArray("[A]\nk=3\nk=2\n");
    // A key above every header belongs to no section, so [A] gets its own k.
    QTest::newRow("key before any section untouched")
        << QByteArray("k=1\n[A]\n") << QByteArray("A") << QByteArray("k") << QByteArray("2")
        << QByteArray("k=1\n[A]\nk=2\n");
    // The comment is not taken for the key, so the new line goes after the header, as in a section
    // without keys.
    QTest::newRow("comment that looks like the key")
        << QByteArray("[A]\n;k=1\n") << QByteArray("A") << QByteArray("k") << QByteArray("2")
        << QByteArray("[A]\nk=2\n;k=1\n");
    // Lines added to a CRLF file end in CRLF as well.
    QTest::newRow("CRLF file stays CRLF")
        << QByteArray("[A]\r\nx=1\r\n") << QByteArray("B") << QByteArray("k") << QByteArray("v")
        << QByteArray("[A]\r\nx=1\r\n[B]\r\nk=v\r\n");
    QTest::newRow("CRLF new key") << QByteArray("[A]\r\nx=1\r\n[B]\r\n") << QByteArray("A")
                                  << QByteArray("k") << QByteArray("v")
                                  << QByteArray("[A]\r\nx=1\r\nk=v\r\n[B]\r\n");
    QTest::newRow("CR-only file stays CR")
        << QByteArray("[A]\rx=1\r") << QByteArray("A") << QByteArray("k") << QByteArray("v")
        << QByteArray("[A]\rx=1\rk=v\r");
    QTest::newRow("no final line end, new section")
        << QByteArray("[A]\nx=1") << QByteArray("B") << QByteArray("k") << QByteArray("v")
        << QByteArray("[A]\nx=1\n[B]\nk=v\n");
    // A last line without a line end gets one before the new key, in the file's own style: here
    // CRLF.
    QTest::newRow("no final line end, new key")
        << QByteArray("[A]\r\nx=1") << QByteArray("A") << QByteArray("k") << QByteArray("v")
        << QByteArray("[A]\r\nx=1\r\nk=v\r\n");
    // Replacing the value on a last line that has no line end adds none.
    QTest::newRow("no final line end, replace")
        << QByteArray("[A]\nk=1") << QByteArray("A") << QByteArray("k") << QByteArray("22")
        << QByteArray("[A]\nk=22");
    QTest::newRow("mixed line ends kept")
        << QByteArray("[A]\r\nx=1\n;c\r") << QByteArray("A") << QByteArray("x") << QByteArray("2")
        << QByteArray("[A]\r\nx=2\n;c\r");
    // With no line end anywhere in the file, LF is used for the new lines.
    QTest::newRow("file of one line without line end")
        << QByteArray("[A]") << QByteArray("A") << QByteArray("k") << QByteArray("v")
        << QByteArray("[A]\nk=v\n");
    // Bytes above 0x7f pass through unchanged, both in untouched lines and in the new value.
    QTest::newRow("8-bit bytes kept")
        << QByteArray("[A]\n; caf\xe9\nk=\xff\n") << QByteArray("A") << QByteArray("j")
        << QByteArray("\xe9") << QByteArray("[A]\n; caf\xe9\nk=\xff\nj=\xe9\n");
}

void TestProfile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);

    // Only a non-null "before" creates the file; see the column comment.
    if (!before.isNull())
        writeBytes(m_ini, before);
    // Each row is a single write that must report success.
    QVERIFY(WritePrivateProfileStringA(section, key, value, m_ini));
    QCOMPARE(readBytes(m_ini), after);
    // Only the profile is left in the folder, so the save removed its own temporary file.
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("Quillet.ini")});
}

// The six values of the settings, in the order they are saved.
void TestProfile::writeSettingsIntoNewFile()
{
    // The order interleaves the sections, as a save writes them, so a later key has to join a
    // section that already exists.
    const struct
    {
        const char *section, *key, *value;
    } rows[] = {
        {"Position Left", "LocalPadsForm", "795"},
        {"Position Top", "LocalPadsForm", "13665"},
        {"Position Left", "ClipboardTextForm", "-120"},
        {"Position Top", "ClipboardTextForm", "127.5"},
        {"Form Status", "ClipboardTextFormVisible", "True"},
        {"Docking Status", "DockForms", "False"},
    };
    for (const auto &row : rows)
        QVERIFY(WritePrivateProfileStringA(row.section, row.key, row.value, m_ini));
    // Keys are grouped under their sections even though the writes alternate between them.
    const QByteArray expected = "[Position Left]\n"
                                "LocalPadsForm=795\n"
                                "ClipboardTextForm=-120\n"
                                "[Position Top]\n"
                                "LocalPadsForm=13665\n"
                                "ClipboardTextForm=127.5\n"
                                "[Form Status]\n"
                                "ClipboardTextFormVisible=True\n"
                                "[Docking Status]\n"
                                "DockForms=False\n";
    QCOMPARE(readBytes(m_ini), expected);

    // Saving again with new places changes only the values.
    QVERIFY(WritePrivateProfileStringA("Position Left", "LocalPadsForm", "0", m_ini));
    QVERIFY(WritePrivateProfileStringA("Docking Status", "DockForms", "True", m_ini));
    // The expected content after the second save, with the two values replaced in place.
    QByteArray changed = expected;
    changed.replace("LocalPadsForm=795", "LocalPadsForm=0");
    changed.replace("DockForms=False", "DockForms=True");
    QCOMPARE(readBytes(m_ini), changed);
}

void TestProfile::writeThenReadBack()
{
    QVERIFY(WritePrivateProfileStringA("Position Top", "ClipboardTextForm", "-123.456", m_ini));
    // The file holds the whole value, but a read with size 8 gets 7 bytes; the names match despite
    // their case.
    QCOMPARE(GetPrivateProfileStringA("position top", "CLIPBOARDTEXTFORM", "x", 8, m_ini),
             QByteArray("-123.45"));
    // An empty value is written as "k=" and read back as empty, not as the default.
    QVERIFY(WritePrivateProfileStringA("Position Top", "ClipboardTextForm", "", m_ini));
    QCOMPARE(GetPrivateProfileStringA("Position Top", "ClipboardTextForm", "x", 8, m_ini),
             QByteArray(""));
}

void TestProfile::writeRefusesUnfindableNames_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");

    // Each row holds a name or value that a later read could not find again, so the write is
    // refused: "A]" would close the header early, "k=j" would split at its equals sign, ";k" would
    // read as a comment, and a line feed would start a new line such as "[B]".
    QTest::newRow("empty section") << QByteArray("") << QByteArray("k") << QByteArray("v");
    QTest::newRow("blank key") << QByteArray("A") << QByteArray("  ") << QByteArray("v");
    QTest::newRow("bracket in section") << QByteArray("A]") << QByteArray("k") << QByteArray("v");
    QTest::newRow("equals sign in key") << QByteArray("A") << QByteArray("k=j") << QByteArray("v");
    QTest::newRow("comment key") << QByteArray("A") << QByteArray(";k") << QByteArray("v");
    QTest::newRow("line feed in value")
        << QByteArray("A") << QByteArray("k") << QByteArray("1\n[B]");
    QTest::newRow("carriage return in key")
        << QByteArray("A") << QByteArray("k\r") << QByteArray("v");
}

void TestProfile::writeRefusesUnfindableNames()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);

    // A file exists so the test can show that a refused write leaves it byte for byte.
    const QByteArray before = "[A]\nk=1\n";
    writeBytes(m_ini, before);
    QVERIFY(!WritePrivateProfileStringA(section, key, value, m_ini));
    QCOMPARE(readBytes(m_ini), before);
}

void TestProfile::writeKeepsModeAndLink()
{
    // A mode other than the default, so a replaced file that lost its mode would show.
    writeBytes(m_ini, "[A]\nk=1\n");
    QVERIFY(::chmod(QFile::encodeName(m_ini).constData(), 0640) == 0);
    const QString link = m_dir->filePath(QStringLiteral("link.ini"));
    // The write goes through the link, so the link has to survive and the file behind it has to
    // change.
    QVERIFY(QFile::link(m_ini, link));

    QVERIFY(WritePrivateProfileStringA("A", "k", "2", link));
    // The link is still a link, not a regular file put in its place.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(m_ini), QByteArray("[A]\nk=2\n"));
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(m_ini).constData(), &st) == 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type bits.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    // Both names remain and no temporary file is left.
    QCOMPARE(entriesOf(m_dir->path()),
             (QStringList{QStringLiteral("Quillet.ini"), QStringLiteral("link.ini")}));
}

void TestProfile::batchEqualsSingleWrites_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<QByteArray>("rows");

    // Each row runs the same rows into two copies of "before", once as single writes and once as a
    // batch.
    QTest::newRow("no file") << QByteArray() << SixRows;
    QTest::newRow("empty file") << QByteArray("") << SixRows;
    QTest::newRow("a file of an earlier save")
        << QByteArray("[Position Left]\nLocalPadsForm=795\nClipboardTextForm=5400\n"
                      "[Position Top]\nLocalPadsForm=9000\nClipboardTextForm=135\n"
                      "[Form Status]\nClipboardTextFormVisible=False\n"
                      "[Docking Status]\nDockForms=True\n")
        << SixRows;
    QTest::newRow("the user's comments and sections, CRLF")
        << QByteArray("; mine\r\n[Mine]\r\n  Colour = \"blue\"  \r\n\r\n[position left]\r\n"
                      "LocalPadsForm=1\r\n; clipboard bar next\r\nOther=x\r\n"
                      "[Docking Status]\r\nDockForms=1\r\n[Last]\r\nx=y")
        << SixRows;
    QTest::newRow("duplicates, CR only")
        << QByteArray("[Position Top]\rLocalPadsForm=1\rLocalPadsForm=2\r[Position Top]\r"
                      "ClipboardTextForm=3\r")
        << SixRows;
    // A key set twice in one batch keeps its last value, as two single writes would.
    QTest::newRow("one key set twice: the last value stays")
        << QByteArray("[A]\nk=0\n") << QByteArray("A|k|1\nB|j|2\nA|k|3\n");
}

// The batch follows the same rules as the single writes, one value after the other.
void TestProfile::batchEqualsSingleWrites()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, rows);

    // Two separate files in one folder, so the final listing also shows that neither way left a
    // temporary file.
    const QString single = m_dir->filePath(QStringLiteral("single.ini"));
    const QString batch = m_dir->filePath(QStringLiteral("batch.ini"));
    if (!before.isNull()) {
        writeBytes(single, before);
        writeBytes(batch, before);
    }
    // The reference: one single write per row, in order, into single.ini.
    for (const ProfileValue &row : rowsOf(rows))
        QVERIFY(WritePrivateProfileStringA(row.section, row.key, row.value, single));
    QString error;
    // The whole list in one call; on success the error text stays empty.
    QVERIFY(writeProfileValues(rowsOf(rows), batch, &error));
    QVERIFY(error.isEmpty());
    // The batch file must match the single-write file byte for byte.
    QCOMPARE(readBytes(batch), readBytes(single));
    QCOMPARE(entriesOf(m_dir->path()),
             (QStringList{QStringLiteral("batch.ini"), QStringLiteral("single.ini")}));
}

void TestProfile::batchRefusedWhole()
{
    // A file with a value the batch would change, so a partly applied batch would show.
    const QByteArray before = "[Position Left]\nLocalPadsForm=1\n";
    writeBytes(m_ini, before);
    QString error;
    // Six good rows and then one whose section holds a bracket: the whole batch is refused, not
    // just that row.
    QVERIFY(!writeProfileValues(rowsOf(SixRows + "Bad]|k|v\n"), m_ini, &error));
    // The error names the bad section, and QVERIFY2 prints the error if it does not.
    QVERIFY2(error.contains(QStringLiteral("Bad]")), qPrintable(error));
    // None of the six good rows reached the file.
    QCOMPARE(readBytes(m_ini), before);
}

// However many values change, the file is replaced once: a single new file takes the old
// one's place, and a batch that changes nothing leaves the file alone.
void TestProfile::batchReplacesFileOnce()
{
    writeBytes(m_ini, "[Mine]\nx=1\n");
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(m_ini).constData(), &st) == 0);
    // The inode of the file as first written.
    const ino_t first = st.st_ino;
    // A hard link keeps the old file alive, so its inode cannot come back for the new one.
    const QString keep = m_dir->filePath(QStringLiteral("old"));
    // With the link, the original inode stays in use while Quillet.ini is replaced.
    QVERIFY(::link(QFile::encodeName(m_ini).constData(), QFile::encodeName(keep).constData()) == 0);

    QVERIFY(writeProfileValues(rowsOf(SixRows), m_ini));
    QVERIFY(::stat(QFile::encodeName(m_ini).constData(), &st) == 0);
    // A new inode means the file was replaced by another, not rewritten where it stood.
    QVERIFY(st.st_ino != first);
    // The new file has only its own name; the old inode kept its second name.
    QCOMPARE(st.st_nlink, nlink_t(1));
    // The old file, reached through its second name, still holds the content from before the save.
    QCOMPARE(readBytes(keep), QByteArray("[Mine]\nx=1\n"));

    const ino_t second = st.st_ino;
    // The same six values again change nothing, so the file is not replaced and keeps its inode.
    QVERIFY(writeProfileValues(rowsOf(SixRows), m_ini));
    QVERIFY(::stat(QFile::encodeName(m_ini).constData(), &st) == 0);
    QCOMPARE(st.st_ino, second);
}

void TestProfile::utf16_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QString>("after");

    const QByteArray twoRows = "Position Left|LocalPadsForm|3600\nForm Status|"
                               "ClipboardTextFormVisible|True\n";
    // Each case is added twice, little-endian and then big-endian, with the order in the row name.
    for (const bool big : {false, true}) {
        const char *order = big ? "BE" : "LE";
        // The user's comment and section, with letters outside ASCII, come back unchanged, and a
        // new section is appended with CRLF.
        QTest::addRow("%s, CRLF, the user's lines kept", order)
            << big
            << QStringLiteral("; caf\u00e9 \u2615\r\n[Position Left]\r\nLocalPadsForm=795\r\n"
                              "[Mine]\r\nx=\u00fc\r\n")
            << QByteArray("Position Left") << QByteArray("LocalPadsForm") << QByteArray("795")
            << twoRows
            << QStringLiteral("; caf\u00e9 \u2615\r\n[Position Left]\r\nLocalPadsForm=3600\r\n"
                              "[Mine]\r\nx=\u00fc\r\n[Form Status]\r\n"
                              "ClipboardTextFormVisible=True\r\n");
        // LF lines stay LF; the lookup also ignores case.
        QTest::addRow("%s, LF stays LF", order)
            << big << QStringLiteral("[Form Status]\nClipboardTextFormVisible=0\n")
            << QByteArray("form status") << QByteArray("clipboardtextformvisible")
            << QByteArray("0") << twoRows
            << QStringLiteral("[Form Status]\nClipboardTextFormVisible=True\n"
                              "[Position Left]\nLocalPadsForm=3600\n");
        // An empty text gives a file holding only the byte-order mark; new lines then end in CRLF.
        QTest::addRow("%s, only the mark: CRLF lines", order)
            << big << QString() << QByteArray("Position Left") << QByteArray("LocalPadsForm")
            << QByteArray("d") << twoRows
            << QStringLiteral("[Position Left]\r\nLocalPadsForm=3600\r\n[Form Status]\r\n"
                              "ClipboardTextFormVisible=True\r\n");
        // A value read from a UTF-16 file is returned in UTF-8 bytes, and a UTF-8 value given to
        // the batch is written back as UTF-16.
        QTest::addRow("%s, a value beyond ASCII reads as UTF-8", order)
            << big << QStringLiteral("[A]\r\nk=\u00e9t\u00e9\r\n") << QByteArray("A")
            << QByteArray("k") << QByteArray("\xc3\xa9t\xc3\xa9") << QByteArray("A|k|\xc3\xa0\n")
            << QStringLiteral("[A]\r\nk=\u00e0\r\n");
    }
}

// A profile file in UTF-16 (as Windows keeps a Unicode one) is read, and written back in
// UTF-16 with its mark, never with 8-bit lines in between.
void TestProfile::utf16()
{
    QFETCH(bool, bigEndian);
    QFETCH(QString, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, rows);
    QFETCH(QString, after);

    // The file is written in the row's byte order, mark first.
    writeBytes(m_ini, inUtf16(before, bigEndian));
    // Size 80 is large enough that no value here is cut.
    QCOMPARE(GetPrivateProfileStringA(section, key, "d", 80, m_ini), read);
    // Done as a batch; the single write is covered by the next test.
    QVERIFY(writeProfileValues(rowsOf(rows), m_ini));
    // The whole file must come back in the same byte order, mark included.
    QCOMPARE(readBytes(m_ini), inUtf16(after, bigEndian));
}

// A line nobody changes is written back exactly as it was, also where UTF-8 could not carry
// it (a lone surrogate), and an odd last byte stays.
void TestProfile::utf16KeepsWhatUtf8CannotCarry()
{
    const QString before = QStringLiteral("; a\r\n[A]\r\nk=1\r\n");
    QString odd = before;
    // Index 2 is the "a" of the comment; a high surrogate with no low one after it is not valid
    // UTF-16.
    odd[2] = QChar(0xd800);
    // A trailing byte gives the file an odd length, half a code unit at the end.
    QByteArray bytes = inUtf16(odd, false) + 'x';
    writeBytes(m_ini, bytes);

    // Only k changes, so the comment line with the surrogate must be written back untouched.
    QVERIFY(WritePrivateProfileStringA("A", "k", "22", m_ini));
    QString expected = QStringLiteral("; a\r\n[A]\r\nk=22\r\n");
    expected[2] = QChar(0xd800);
    // The surrogate and the odd last byte are both still there after the save.
    QCOMPARE(readBytes(m_ini), inUtf16(expected, false) + 'x');
}

void TestProfile::staleTemporaries_data()
{
    QTest::addColumn<QString>("name");
    // "folder" and "link" make an entry of that kind under the name in place of a regular file.
    QTest::addColumn<QString>("kind"); // file, folder, link
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("locked");    // a writer still holds it
    QTest::addColumn<bool>("otherUser"); // owned by another user (root only)
    QTest::addColumn<bool>("removed");

    // The name is hidden, formed from the profile's name plus ".tmp-" and hexadecimal digits; at
    // 60 seconds old, such a file counts as stale.
    QTest::newRow("left by a killed save") << ".Quillet.ini.tmp-1a2b3c4d"
                                           << "file" << 60 << false << false << true;
    // At 2 seconds old the same name is kept, so the age limit lies somewhere between 2 and 60
    // seconds.
    QTest::newRow("a few seconds old: may be a writer's that has not locked it yet")
        << ".Quillet.ini.tmp-1a2b3c4d"
        << "file" << 2 << false << false << false;
    // Old as it is, a file someone holds a lock on is kept.
    QTest::newRow("held by a writer") << ".Quillet.ini.tmp-1a2b3c4d"
                                      << "file" << 3600 << true << false << false;
    QTest::newRow("not hexadecimal") << ".Quillet.ini.tmp-1a2z"
                                     << "file" << 60 << false << false << false;
    QTest::newRow("no digits") << ".Quillet.ini.tmp-"
                               << "file" << 60 << false << false << false;
    // Seventeen digits are too many, while eight are accepted in the first row.
    QTest::newRow("too many digits") << ".Quillet.ini.tmp-0123456789abcdef0"
                                     << "file" << 60 << false << false << false;
    QTest::newRow("another file's") << ".Other.ini.tmp-1a2b"
                                    << "file" << 60 << false << false << false;
    QTest::newRow("not hidden") << "Quillet.ini.tmp-1a2b"
                                << "file" << 60 << false << false << false;
    // Only regular files are removed: a folder or a link with a matching name stays.
    QTest::newRow("a folder") << ".Quillet.ini.tmp-1a2b"
                              << "folder" << 60 << false << false << false;
    QTest::newRow("a link") << ".Quillet.ini.tmp-1a2b"
                            << "link" << 60 << false << false << false;
    QTest::newRow("another user's") << ".Quillet.ini.tmp-1a2b3c4d"
                                    << "file" << 60 << false << true << false;
}

// A save removes the temporary files that killed saves left beside the file, and nothing
// else: never one a live writer holds, never one that is not ours.
void TestProfile::staleTemporaries()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(int, ageSeconds);
    QFETCH(bool, locked);
    QFETCH(bool, otherUser);
    QFETCH(bool, removed);
    // Changing a file's owner needs root, so other users skip this row.
    if (otherUser && ::geteuid() != 0)
        QSKIP("only root can give a file to another user");

    writeBytes(m_ini, "[Mine]\nx=1\n");
    const QString path = m_dir->filePath(name);
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(m_ini, path));
    else
        writeBytes(path, "[Mine]\nx=");
    // nobody's uid: a save that ran as root would be allowed to remove it.
    if (otherUser)
        QCOMPARE(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    // Aged after it is made, since creating it sets its time to now; for the link, the link itself
    // is aged.
    QVERIFY(age(path, ageSeconds));
    // -1 marks that no descriptor needs closing afterwards.
    int holder = -1;
    if (locked) {
        // A descriptor of this process holds the lock, standing in for another writer.
        holder = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        // An exclusive lock without waiting, held through the save below.
        QVERIFY(::flock(holder, LOCK_EX | LOCK_NB) == 0);
    }

    // The six rows change the file, so the save does run and gets to look at what lies beside it.
    const bool saved = writeProfileValues(rowsOf(SixRows), m_ini);
    // exists() follows links, and isSymLink() also finds the link itself.
    const bool present = QFileInfo(path).exists() || QFileInfo(path).isSymLink();
    // Closed before any check, so a failing check cannot leave the descriptor and its lock open.
    if (holder >= 0)
        ::close(holder);
    QVERIFY(saved);
    QCOMPARE(present, !removed);
    QStringList expected{QStringLiteral("Quillet.ini")};
    if (!removed)
        expected << name;
    expected.sort();
    // The full listing also shows that the save's own temporary file is gone.
    QCOMPARE(entriesOf(m_dir->path()), expected);
}

void TestProfile::failedSaveUnderRegularFile()
{
    const QString file = m_dir->filePath(QStringLiteral("plain"));
    writeBytes(file, "x");
    // The path runs through a regular file as if it were a folder, so no file can be made there.
    QVERIFY(!WritePrivateProfileStringA("A", "k", "v", file + QStringLiteral("/Quillet.ini")));
    QCOMPARE(readBytes(file), QByteArray("x"));
    // The plain file is untouched and nothing was made beside it.
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("plain")});
}

void TestProfile::failedSaveFolderNotWritable()
{
    const QString folder = m_dir->filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(folder));
    const QString ini = folder + QStringLiteral("/Quillet.ini");
    const QByteArray before = "; mine\r\n[A]\r\nk=1\r\n";
    writeBytes(ini, before);

    // Root ignores permission bits, so it locks the folder with the immutable flag.
    const bool root = ::geteuid() == 0;
    if (root) {
        if (!setImmutable(folder, true))
            QSKIP("running as root on a file system without the immutable flag");
    } else {
        // Read and search only: the file can be found and read, but no new entry can be made in
        // the folder.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    // With no room for a temporary file, the save has to fail.
    const bool saved = WritePrivateProfileStringA("A", "k", "2", ini);
    // Listed before the folder is unlocked, so the listing shows what the save left.
    const QStringList entries = entriesOf(folder);
    // Unlocked before the checks, so a failed check cannot leave a folder that the temporary
    // directory cannot remove.
    if (root)
        QVERIFY(setImmutable(folder, false));
    else
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // The file itself was writable, so its unchanged content shows the save did not rewrite it
    // where it stood.
    QVERIFY(!saved);
    QCOMPARE(readBytes(ini), before);
    QCOMPARE(entries, QStringList{QStringLiteral("Quillet.ini")});
}

// A write error half-way (as on a full disk), made real with a file size limit on this
// process: the temporary file cannot grow past it.
void TestProfile::failedSaveWriteError()
{
    QByteArray before = "[Big]\n";
    // Example: "[Big]\n" is 6 bytes, Key0 to Key9 take 16 bytes a line and Key10 to Key49 take 17,
    // 846 bytes in all, far over the 64-byte limit.
    for (int i = 0; i < 50; ++i)
        before += "Key" + QByteArray::number(i) + "=some value\n";
    writeBytes(m_ini, before);

    struct rlimit old;
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
    // Passing the limit sends SIGXFSZ, which ends the process by default; ignored, the write fails
    // with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the old one can be set back; a process that is not root
    // cannot raise its hard limit again.
    small.rlim_cur = 64;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    const bool saved = WritePrivateProfileStringA("Big", "Key0", "other", m_ini);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!saved);
    QCOMPARE(readBytes(m_ini), before);
    // The failed save removed its half-written temporary file.
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("Quillet.ini")});

    // The same save works once the limit is gone.
    QVERIFY(WritePrivateProfileStringA("Big", "Key0", "other", m_ini));
    // The rewritten file begins with the changed line and keeps the others after it.
    QVERIFY(readBytes(m_ini).startsWith("[Big]\nKey0=other\nKey1="));
}

// The temporary file is written in full, but it cannot take the old file's place.
void TestProfile::failedSaveRenameRefused()
{
    const QByteArray before = "[A]\nk=1\n";
    writeBytes(m_ini, before);
    // Setting the flag needs privileges and file system support; without them the case cannot be
    // built.
    if (!setImmutable(m_ini, true))
        QSKIP("the immutable flag cannot be set here");
    const bool saved = WritePrivateProfileStringA("A", "k", "2", m_ini);
    const QStringList entries = entriesOf(m_dir->path());
    // Cleared before the checks, so the temporary directory can still remove the file.
    QVERIFY(setImmutable(m_ini, false));

    QVERIFY(!saved);
    QCOMPARE(readBytes(m_ini), before);
    // The temporary file written in full was removed after the failed replace.
    QCOMPARE(entries, QStringList{QStringLiteral("Quillet.ini")});
}

void TestProfile::failedSaveTargetIsFolder()
{
    // A folder stands at the profile's path.
    QVERIFY(QDir().mkdir(m_ini));
    QVERIFY(!WritePrivateProfileStringA("A", "k", "v", m_ini));
    QVERIFY(QFileInfo(m_ini).isDir());
    // Nothing was written into the folder.
    QVERIFY(QDir(m_ini).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("Quillet.ini")});
}

// A file that cannot be written where it stands is not replaced by a new one either. The
// owner's write permission is what marks a file read-only, also for root.
void TestProfile::failedSaveReadOnlyFile()
{
    const QByteArray before = "[A]\nk=1\n";
    writeBytes(m_ini, before);
    // Read-only for everyone, also for the owner.
    QVERIFY(::chmod(QFile::encodeName(m_ini).constData(), 0444) == 0);
    const bool saved = WritePrivateProfileStringA("A", "k", "2", m_ini);
    QString error;
    // The batch has to be refused for the same reason, and its error says why.
    const bool batchSaved = writeProfileValues(rowsOf(SixRows), m_ini, &error);
    // Write permission is given back before the checks, so a failed check cannot leave the file
    // read-only.
    QVERIFY(::chmod(QFile::encodeName(m_ini).constData(), 0644) == 0);

    QVERIFY(!saved);
    QVERIFY(!batchSaved);
    // The error says read-only, and QVERIFY2 prints it if not.
    QVERIFY2(error.contains(QStringLiteral("read-only")), qPrintable(error));
    QCOMPARE(readBytes(m_ini), before);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("Quillet.ini")});
    // With write permission back, the same save works.
    QVERIFY(WritePrivateProfileStringA("A", "k", "2", m_ini));
    QCOMPARE(readBytes(m_ini), QByteArray("[A]\nk=2\n"));
}

// Neither reading nor writing may wait for a writer on a FIFO.
void TestProfile::failedSaveTargetIsFifo()
{
    // A FIFO with no writer, where an open for reading would wait for one.
    QVERIFY(::mkfifo(QFile::encodeName(m_ini).constData(), 0600) == 0);
    // Read as a missing file: the default comes back without waiting.
    QCOMPARE(GetPrivateProfileStringA("A", "k", "d", 8, m_ini), QByteArray("d"));
    QVERIFY(!WritePrivateProfileStringA("A", "k", "v", m_ini));
    // The FIFO is still there and no temporary file was left.
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("Quillet.ini")});
}

// The tests need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
