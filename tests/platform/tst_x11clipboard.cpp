// SPDX-License-Identifier: MIT
// The X11 clipboard against real programs that paste (xclip, xterm), on an X display of its
// own (tests/platform/on_display.sh starts one): textTaken() once for each paste of the
// text this program put on the clipboard or offered as the primary selection, and never for
// a question that takes no text, nor for this program's own reader.
#include "platform/x11/x11clipboard.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Generous: the machine may be loaded, and a condition is met at once when all is well.
constexpr int Deadline = 20000;

// A text that takes several lines of no more than a terminal's width.
QString sizedText(qsizetype bytes)
{
    QString text;
    text.reserve(bytes);
    for (qsizetype i = 0; text.size() < bytes; ++i)
        text += QString::number(i) + (i % 8 == 7 ? QLatin1Char('\n') : QLatin1Char(' '));
    text.truncate(bytes);
    return text;
}

} // namespace

class TestX11Clipboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void xclipPaste_data();
    void xclipPaste();
    void eachTarget_data();
    void eachTarget();
    void notAPaste_data();
    void notAPaste();
    void ownReaderIsNotAPaste();
    void xtermPaste_data();
    void xtermPaste();

private:
    // Puts text on the clipboard or the primary selection, and waits until this program's
    // own reader has read the change, so that its requests are over before the test's own.
    void offer(const QString &text, bool primary);
    // Runs a program to its end while the event loop answers its requests. True when it
    // ended well; output gets what it printed.
    bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);
    // The signals still queued come now: every answer that Qt has given is counted.
    void settle() { QCoreApplication::sendPostedEvents(); }

    std::unique_ptr<X11Clipboard> m_clipboard;
    int m_taken = 0;
    QList<ClipboardText> m_reads;
};

void TestX11Clipboard::initTestCase()
{
    m_clipboard = X11Clipboard::create();
    QVERIFY2(m_clipboard, "the test needs an X display (run it through on_display.sh)");
    connect(m_clipboard.get(), &Clipboard::textTaken, this, [this] { ++m_taken; });
    // Queued: the reads come on the reader's thread.
    connect(m_clipboard.get(), &Clipboard::textRead, this,
            [this](const ClipboardText &read) { m_reads.append(read); });
}

void TestX11Clipboard::init()
{
    settle();
    m_taken = 0;
}

void TestX11Clipboard::offer(const QString &text, bool primary)
{
    QVERIFY(primary ? m_clipboard->setSelectionText(text) : m_clipboard->setText(text));
    if (primary)
        return; // the reader reads CLIPBOARD only
    QTRY_VERIFY_WITH_TIMEOUT(!m_reads.isEmpty() && m_reads.constLast().text == text, Deadline);
}

bool TestX11Clipboard::run(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.start(program, arguments);
    // Not waitForFinished(): the program waits for an answer from this thread's event loop.
    if (!process.waitForStarted(Deadline) ||
        !QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; },
                         Deadline)) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "did not end";
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void TestX11Clipboard::xclipPaste_data()
{
    QTest::addColumn<bool>("primary");
    QTest::addColumn<QString>("text");

    QTest::newRow("CLIPBOARD") << false << QStringLiteral("Alpha Tool Été");
    QTest::newRow("PRIMARY") << true << QStringLiteral("Primary Été");
    // Qt sends a text of this size by INCR, in increments that the requestor asks one by one.
    QTest::newRow("INCR") << false << sizedText(600 * 1024);
}

void TestX11Clipboard::xclipPaste()
{
    QFETCH(bool, primary);
    QFETCH(QString, text);

    offer(text, primary);
    settle();
    QCOMPARE(m_taken, 0);

    // xclip asks for UTF8_STRING.
    const QStringList arguments{QStringLiteral("-o"), QStringLiteral("-selection"),
                                primary ? QStringLiteral("primary") : QStringLiteral("clipboard")};
    QByteArray pasted;
    QVERIFY(run(QStringLiteral("xclip"), arguments, &pasted));
    QCOMPARE(pasted.size(), text.toUtf8().size());
    QCOMPARE(pasted, text.toUtf8());
    settle();
    QCOMPARE(m_taken, 1);

    // A second paste of the same text is another paste.
    QVERIFY(run(QStringLiteral("xclip"), arguments));
    settle();
    QCOMPARE(m_taken, 2);
}

void TestX11Clipboard::eachTarget_data()
{
    QTest::addColumn<QString>("target");

    // The text targets that programs ask for, and some that only look like them.
    for (const char *target :
         {"UTF8_STRING", "STRING", "TEXT", "text/plain", "text/plain;charset=utf-8",
          "text/plain;charset=UTF-8", "COMPOUND_TEXT", "TEXT/PLAIN", "text/html", "text/plainish"})
        QTest::newRow(target) << QString::fromLatin1(target);
}

void TestX11Clipboard::eachTarget()
{
    QFETCH(QString, target);

    // A request counts exactly when Qt answers it with the text: one that Qt answers with
    // nothing is asked again for another target, and the text has not gone yet.
    const QString text = QStringLiteral("Latin text");
    offer(text, false);
    QByteArray answer;
    QVERIFY(run(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), target},
                &answer));
    QVERIFY2(answer.isEmpty() || answer == text.toLatin1(), answer.constData());
    settle();
    QCOMPARE(m_taken, answer.isEmpty() ? 0 : 1);
}

void TestX11Clipboard::notAPaste_data()
{
    QTest::addColumn<bool>("primary");
    QTest::addColumn<QString>("target");

    QTest::newRow("TARGETS") << false << QStringLiteral("TARGETS");
    QTest::newRow("TIMESTAMP") << false << QStringLiteral("TIMESTAMP");
    QTest::newRow("TARGETS of PRIMARY") << true << QStringLiteral("TARGETS");
    QTest::newRow("a type not offered") << false << QStringLiteral("image/png");
}

void TestX11Clipboard::notAPaste()
{
    QFETCH(bool, primary);
    QFETCH(QString, target);

    offer(QStringLiteral("Not pasted"), primary);
    const QString selection = primary ? QStringLiteral("primary") : QStringLiteral("clipboard");
    QByteArray answer;
    const bool answered = run(QStringLiteral("xclip"),
                              {QStringLiteral("-o"), QStringLiteral("-selection"), selection,
                               QStringLiteral("-t"), target},
                              &answer);
    if (target == QLatin1String("TARGETS")) {
        QVERIFY(answered);
        QVERIFY2(answer.contains("UTF8_STRING"), answer.constData());
    }
    settle();
    QCOMPARE(m_taken, 0);

    // The same question, then a paste: only the paste counts.
    QVERIFY(run(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"),
                 primary ? QStringLiteral("primary") : QStringLiteral("clipboard")}));
    settle();
    QCOMPARE(m_taken, 1);
}

void TestX11Clipboard::ownReaderIsNotAPaste()
{
    // The reader asks this program's own connection for TARGETS and then UTF8_STRING after
    // every change; several changes, each read whole.
    for (int i = 0; i < 3; ++i)
        offer(QStringLiteral("Read by the reader %1").arg(i), false);
    m_clipboard->read();
    const quint64 change = m_clipboard->latestChange();
    QTRY_VERIFY_WITH_TIMEOUT(m_reads.constLast().change == change && m_reads.constLast().text,
                             Deadline);
    settle();
    QCOMPARE(m_taken, 0);
}

void TestX11Clipboard::xtermPaste_data()
{
    QTest::addColumn<bool>("primary");

    // Shift+Insert pastes PRIMARY, or CLIPBOARD when told to.
    QTest::newRow("PRIMARY") << true;
    QTest::newRow("CLIPBOARD") << false;
}

void TestX11Clipboard::xtermPaste()
{
    QFETCH(bool, primary);
    if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
        QSKIP("no xterm");

    const QString text = QStringLiteral("Pasted into xterm Été");
    offer(text, primary);
    settle();

    // The shell in the terminal notes the window to type into, then keeps the first line
    // that arrives: the paste, ended by the Return that follows it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString windowFile = dir.filePath(QStringLiteral("window"));
    const QString lineFile = dir.filePath(QStringLiteral("line"));
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"),
                {QStringLiteral("-xrm"),
                 primary ? QStringLiteral("XTerm*selectToClipboard: false")
                         : QStringLiteral("XTerm*selectToClipboard: true"),
                 QStringLiteral("-xrm"), QStringLiteral("XTerm*utf8: 1"), QStringLiteral("-e"),
                 QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("echo $WINDOWID > '%1.new' && mv '%1.new' '%1' && "
                                "head -n 1 > '%2.new' && mv '%2.new' '%2'")
                     .arg(windowFile, lineFile)});
    QVERIFY(xterm.waitForStarted(Deadline));
    auto stop = qScopeGuard([&xterm] {
        xterm.kill();
        xterm.waitForFinished(Deadline);
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(windowFile), Deadline);
    QFile file(windowFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString window = QString::fromLatin1(file.readAll().trimmed());
    QVERIFY(!window.isEmpty());

    // Real key presses through XTEST: xterm ignores keys sent as events by other clients.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                    QStringLiteral("shift+Insert")});
    QTRY_COMPARE_WITH_TIMEOUT(m_taken, 1, Deadline);
    QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lineFile), Deadline);
    QFile line(lineFile);
    QVERIFY(line.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(line.readAll()), text + QLatin1Char('\n'));
    settle();
    QCOMPARE(m_taken, 1);
}

QTEST_MAIN(TestX11Clipboard)
#include "tst_x11clipboard.moc"
