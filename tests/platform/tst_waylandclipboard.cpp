// SPDX-License-Identifier: MIT
// The data-control clipboard against a real compositor that the test starts itself
// (QUILLET_TEST_COMPOSITOR: sway or kwin, through tests/platform/compositor.sh) and real
// Wayland programs: wl-copy and wl-paste, and an owner that misbehaves on purpose
// (tests/helpers/wlclipowner.c). Its limit is lowered to 8 MB, so that a text past it
// stays small enough for a test.
#include "platform/wayland/waylandclipboard.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Generous: the machine may be loaded, and a condition is met at once when all is well.
constexpr int Deadline = 20000;
constexpr qsizetype TestLimit = qsizetype(8) << 20;

QString sizedText(qsizetype bytes)
{
    QString text;
    text.reserve(bytes);
    for (qsizetype i = 0; text.size() < bytes; ++i)
        text += QString::number(i) + (i % 8 == 7 ? QLatin1Char('\n') : QLatin1Char(' '));
    text.truncate(bytes);
    return text;
}

QString env(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

} // namespace

class TestWaylandClipboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void readsCopies_data();
    void readsCopies();
    void tooLarge();
    void hostileOwner_data();
    void hostileOwner();
    void setTextReachesWaylandPrograms_data();
    void setTextReachesWaylandPrograms();
    void primarySelection();
    void receiverThatNeverTakes();
    void clearEmptiesIt();
    void reconnectsAfterCompositorRestart();

private:
    bool startCompositor();
    bool stopCompositor();
    // Puts text on the clipboard through wl-copy (a Wayland program).
    bool wlCopy(const QByteArray &bytes);
    // Runs a program to its end while the event loop goes on. True when it ended well.
    bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr,
             const QByteArray &input = {});
    // The first read of a change after `after`, once one has come.
    std::optional<ClipboardText> readAfter(quint64 after) const;
    bool waitForReadAfter(quint64 after);
    void settle() { QCoreApplication::sendPostedEvents(); }

    QTemporaryDir m_dir;
    QString m_kind;
    std::unique_ptr<WaylandClipboard> m_clipboard;
    QList<ClipboardText> m_reads;
    int m_taken = 0;
};

bool TestWaylandClipboard::startCompositor()
{
    QByteArray output;
    if (!run(env("QUILLET_COMPOSITOR_SH"),
             {QStringLiteral("start"), m_kind, m_dir.filePath(QStringLiteral("compositor"))},
             &output))
        return false;
    for (const QByteArray &line : output.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            qputenv(line.left(eq).constData(), line.mid(eq + 1));
    }
    return true;
}

bool TestWaylandClipboard::stopCompositor()
{
    return run(env("QUILLET_COMPOSITOR_SH"),
               {QStringLiteral("stop"), m_dir.filePath(QStringLiteral("compositor"))});
}

void TestWaylandClipboard::initTestCase()
{
    m_kind = env("QUILLET_TEST_COMPOSITOR");
    QVERIFY2(!m_kind.isEmpty() && !env("QUILLET_COMPOSITOR_SH").isEmpty() &&
                 !env("QUILLET_WLCLIPOWNER").isEmpty(),
             "run it through ctest: it needs QUILLET_TEST_COMPOSITOR, QUILLET_COMPOSITOR_SH "
             "and QUILLET_WLCLIPOWNER");
    QVERIFY(m_dir.isValid());
    // The compositor's folder is given to its user, who must be able to reach it.
    QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ExeOther |
                                                    QFile::ReadOther));
    QVERIFY(startCompositor());
    m_clipboard = WaylandClipboard::create({TestLimit, std::chrono::milliseconds(1000)});
    QVERIFY2(m_clipboard, "the compositor offers no data-control");
    qInfo("%s offers %s", qPrintable(m_kind), qPrintable(m_clipboard->protocolName()));
    connect(m_clipboard.get(), &Clipboard::textTaken, this, [this] { ++m_taken; });
    // Queued: the reads come on the clipboard's thread.
    connect(m_clipboard.get(), &Clipboard::textRead, this,
            [this](const ClipboardText &read) { m_reads.append(read); });
    // The selection at the start, when asked (what the clipboard read by itself may have
    // come before the connections).
    const quint64 first = m_clipboard->latestChange();
    m_clipboard->read();
    QVERIFY(waitForReadAfter(first));
}

void TestWaylandClipboard::cleanupTestCase()
{
    m_clipboard.reset();
    if (!m_kind.isEmpty())
        stopCompositor();
}

void TestWaylandClipboard::init()
{
    settle();
    m_taken = 0;
}

bool TestWaylandClipboard::run(const QString &program, const QStringList &arguments,
                               QByteArray *output, const QByteArray &input)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(Deadline))
        return false;
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    // Not waitForFinished(): the program may wait for an answer from this thread's loop.
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; },
                         Deadline)) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "did not end";
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool TestWaylandClipboard::wlCopy(const QByteArray &bytes)
{
    // wl-copy goes on serving in the background until the selection is replaced.
    return run(QStringLiteral("wl-copy"), {}, nullptr, bytes);
}

std::optional<ClipboardText> TestWaylandClipboard::readAfter(quint64 after) const
{
    for (const ClipboardText &read : m_reads) {
        if (read.change > after)
            return read;
    }
    return std::nullopt;
}

bool TestWaylandClipboard::waitForReadAfter(quint64 after)
{
    return QTest::qWaitFor([&] { return readAfter(after).has_value(); }, Deadline);
}

void TestWaylandClipboard::readsCopies_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << QStringLiteral("Alpha Tool 1.0");
    QTest::newRow("UTF-8") << QStringLiteral("Grüße aus 東京 🙂");
    QTest::newRow("lines") << QStringLiteral("one\ntwo\n");
    // Many parts of the pipe, and a sequence cut between two of them somewhere.
    QTest::newRow("4 MB") << sizedText(4 << 20) + QStringLiteral("é");
}

void TestWaylandClipboard::readsCopies()
{
    QFETCH(QString, text);

    const quint64 before = m_clipboard->latestChange();
    QVERIFY(wlCopy(text.toUtf8()));
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QList<ClipboardText> reads = m_reads;
            return std::any_of(reads.cbegin(), reads.cend(), [&](const ClipboardText &r) {
                return r.change > before && r.text == text;
            });
        },
        Deadline));
    // Later changes have larger numbers, in the order they were reported.
    for (qsizetype i = 1; i < m_reads.size(); ++i)
        QVERIFY(m_reads[i - 1].change < m_reads[i].change);

    // Asked to read, the same text comes again as a change of its own.
    const quint64 known = m_clipboard->latestChange();
    m_clipboard->read();
    QVERIFY(waitForReadAfter(known));
    QCOMPARE(readAfter(known)->text, std::optional<QString>(text));
}

void TestWaylandClipboard::tooLarge()
{
    const quint64 before = m_clipboard->latestChange();
    QVERIFY(wlCopy(QByteArray(2 * TestLimit, 'z')));
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QList<ClipboardText> reads = m_reads;
            return std::any_of(reads.cbegin(), reads.cend(), [&](const ClipboardText &r) {
                return r.change > before && r.tooLarge;
            });
        },
        Deadline));
    const auto large = std::find_if(m_reads.cbegin(), m_reads.cend(),
                                    [&](const ClipboardText &r) { return r.tooLarge; });
    QVERIFY(!large->text);
    // One byte below the limit is read whole.
    QVERIFY(wlCopy(QByteArray(TestLimit, 'z')));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !m_reads.isEmpty() && m_reads.last().text &&
                   m_reads.last().text->size() == TestLimit;
        },
        Deadline));
}

void TestWaylandClipboard::hostileOwner_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("tooLarge");

    // The read fails after a second without progress.
    QTest::newRow("never writes") << QStringList{QStringLiteral("never")} << false;
    // The read stops at the limit.
    QTest::newRow("writes for ever") << QStringList{QStringLiteral("endless")} << true;
    // The text is cut short: what came is never shown as the clipboard's text.
    QTest::newRow("dies mid-text")
        << QStringList{QStringLiteral("die"), QStringLiteral("300000")} << false;
}

void TestWaylandClipboard::hostileOwner()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, tooLarge);

    const quint64 before = m_clipboard->latestChange();
    QProcess owner;
    owner.start(env("QUILLET_WLCLIPOWNER"), arguments);
    QVERIFY(owner.waitForStarted(Deadline));
    QByteArray said;
    QVERIFY(QTest::qWaitFor(
        [&] {
            said += owner.readAllStandardOutput();
            return said.contains("owned") || owner.state() == QProcess::NotRunning;
        },
        Deadline));
    // A failed read of the owner's change; never a text of it.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QList<ClipboardText> reads = m_reads;
            return std::any_of(reads.cbegin(), reads.cend(), [&](const ClipboardText &r) {
                return r.change > before && !r.text;
            });
        },
        Deadline));
    for (const ClipboardText &r : std::as_const(m_reads)) {
        if (r.change > before && !r.text)
            QCOMPARE(r.tooLarge, tooLarge);
        if (r.change > before && r.text)
            QVERIFY2(r.text->isEmpty(), "a text of the hostile owner was shown");
    }
    // The reader goes on: the next copy is read.
    const quint64 failed = m_clipboard->latestChange();
    QVERIFY(wlCopy("after the hostile owner"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_reads.isEmpty() && m_reads.last().change > failed &&
                                 m_reads.last().text == QStringLiteral("after the hostile owner"),
                             Deadline);
    owner.kill();
    owner.waitForFinished();
}

void TestWaylandClipboard::setTextReachesWaylandPrograms_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("expected"); // null: the type is not offered

    const QString text = QStringLiteral("From Quillet: Grüße");
    for (const char *type : {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT"})
        QTest::newRow(type) << QString::fromLatin1(type) << text.toUtf8();
    QTest::newRow("STRING") << QStringLiteral("STRING") << text.toLatin1();
    QTest::newRow("image/png") << QStringLiteral("image/png") << QByteArray();
}

void TestWaylandClipboard::setTextReachesWaylandPrograms()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, expected);

    const QString text = QStringLiteral("From Quillet: Grüße");
    const quint64 before = m_clipboard->latestChange();
    QVERIFY(m_clipboard->setText(text));
    // The own change is read back as any other, and that is no other program's paste.
    QVERIFY(waitForReadAfter(before));
    QTRY_VERIFY_WITH_TIMEOUT(m_reads.last().text == text, Deadline);
    settle();
    QCOMPARE(m_taken, 0);

    QByteArray pasted;
    const bool ok = run(QStringLiteral("wl-paste"),
                        {QStringLiteral("--no-newline"), QStringLiteral("--type"), type}, &pasted);
    if (expected.isNull()) {
        QVERIFY(!ok);
        QTest::qWait(200); // nothing was asked: no signal can be on its way
        settle();
        QCOMPARE(m_taken, 0);
        return;
    }
    QVERIFY(ok);
    QCOMPARE(pasted, expected);
    QTRY_COMPARE_WITH_TIMEOUT(m_taken, 1, Deadline);
}

void TestWaylandClipboard::primarySelection()
{
    const QString text = QStringLiteral("Primary Été");
    if (!m_clipboard->setSelectionText(text))
        QSKIP("this compositor's data-control has no primary selection");
    QByteArray pasted;
    QVERIFY(QTest::qWaitFor(
        [&] {
            return run(QStringLiteral("wl-paste"),
                       {QStringLiteral("--primary"), QStringLiteral("--no-newline")}, &pasted) &&
                   pasted == text.toUtf8();
        },
        Deadline));
    QTRY_VERIFY_WITH_TIMEOUT(m_taken >= 1, Deadline);
}

void TestWaylandClipboard::receiverThatNeverTakes()
{
    // A text larger than a pipe holds, asked for by a program that never reads it.
    const QString text = sizedText(1 << 20);
    const quint64 before = m_clipboard->latestChange();
    QVERIFY(m_clipboard->setText(text));
    QTRY_VERIFY_WITH_TIMEOUT(readAfter(before) && m_reads.last().text == text, Deadline);
    QProcess stuck;
    stuck.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("wl-paste | { sleep 4; cat >/dev/null; }")});
    QVERIFY(stuck.waitForStarted(Deadline));
    // Meanwhile the clipboard still reads other programs' copies.
    const quint64 set = m_clipboard->latestChange();
    QTest::qWait(300);
    QVERIFY(wlCopy("while one is stuck"));
    QTRY_VERIFY_WITH_TIMEOUT(
        readAfter(set) && m_reads.last().text == QStringLiteral("while one is stuck"), Deadline);
    QVERIFY(QTest::qWaitFor([&] { return stuck.state() == QProcess::NotRunning; }, Deadline));
    settle();
    QCOMPARE(m_taken, 0);
}

void TestWaylandClipboard::clearEmptiesIt()
{
    QVERIFY(m_clipboard->setText(QStringLiteral("to be cleared")));
    QTRY_VERIFY_WITH_TIMEOUT(
        !m_reads.isEmpty() && m_reads.last().text == QStringLiteral("to be cleared"), Deadline);
    const quint64 before = m_clipboard->latestChange();
    QVERIFY(m_clipboard->clear());
    QVERIFY(waitForReadAfter(before));
    QCOMPARE(readAfter(before)->text, std::optional<QString>(QString()));
    QByteArray pasted;
    QVERIFY(!run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}, &pasted));
    QVERIFY(pasted.isEmpty());
}

void TestWaylandClipboard::reconnectsAfterCompositorRestart()
{
    const QByteArray socket = qgetenv("WAYLAND_DISPLAY");
    QVERIFY(stopCompositor());
    const quint64 stopped = m_clipboard->latestChange();
    QVERIFY(startCompositor());
    QCOMPARE(qgetenv("WAYLAND_DISPLAY"), socket);
    // Connected again, the clipboard reads what the new compositor holds: nothing.
    QVERIFY(waitForReadAfter(stopped));
    QCOMPARE(readAfter(stopped)->text, std::optional<QString>(QString()));
    const quint64 before = m_clipboard->latestChange();
    QVERIFY(wlCopy("after the restart"));
    QTRY_VERIFY_WITH_TIMEOUT(
        readAfter(before) && m_reads.last().text == QStringLiteral("after the restart"), Deadline);
    // And writes through the new connection.
    QVERIFY(m_clipboard->setText(QStringLiteral("written after the restart")));
    QTRY_VERIFY_WITH_TIMEOUT(m_reads.last().text == QStringLiteral("written after the restart"),
                             Deadline);
    QByteArray pasted;
    QVERIFY(run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}, &pasted));
    QCOMPARE(pasted, QByteArray("written after the restart"));
}

QTEST_GUILESS_MAIN(TestWaylandClipboard)
#include "tst_waylandclipboard.moc"
