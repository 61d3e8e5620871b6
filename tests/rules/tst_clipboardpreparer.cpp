// SPDX-License-Identifier: MIT
#include "rules/clipboardpreparer.h"
#include "rules/textmetrics.h"
#include "support/threadedclipboard.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Every character is `advance` px wide, shaped pieces too.
class FixedMetrics : public TextMetrics
{
public:
    explicit FixedMetrics(double advance) : m_advance(advance) {}
    double advance(char16_t) override { return m_advance; }
    double width(const QString &text) override { return m_advance * double(text.size()); }

private:
    double m_advance;
};

ClipboardPreparer::MetricsFactory metrics(double advance)
{
    return [advance] { return std::make_unique<FixedMetrics>(advance); };
}

// The prepared results as the user-interface thread receives them.
struct Received
{
    QList<PreparedClipboardText> results;
    void connectTo(ClipboardPreparer &preparer, QObject *context)
    {
        QObject::connect(&preparer, &ClipboardPreparer::prepared, context,
                         [this](const PreparedClipboardText &r) { results << r; });
    }
};

// A preparer over a clipboard that reports from a thread of its own, and what it handed
// out.
struct Rig
{
    ThreadedClipboard clipboard;
    ClipboardPreparer preparer;
    Received got;

    Rig(QObject *context, ClipboardPreparer::MetricsFactory metrics)
        : preparer(clipboard, std::move(metrics))
    {
        got.connectTo(preparer, context);
    }
    // Another program puts text on the clipboard (nullopt: the read fails); true once the
    // preparer has handed out one more result.
    [[nodiscard]] bool copy(const std::optional<QString> &text, bool tooLarge = false)
    {
        const qsizetype before = got.results.size();
        clipboard.setFromOutside(text, tooLarge);
        return QTest::qWaitFor([&] { return got.results.size() > before; }, 30000);
    }
};
} // namespace

// The preparer between a clipboard that reports from a thread of its own and the
// user-interface thread, with metrics whose widths the test knows.
class TestClipboardPreparer : public QObject
{
    Q_OBJECT

private slots:
    void readsWaitForMetrics();
    void preparesEachChange();
    void newMetricsLayTheShownTextOutAgain();
    void tooLargeShowsNotice();
};

void TestClipboardPreparer::readsWaitForMetrics()
{
    // At start-up the label's font is not known yet: a read that comes then waits, and is
    // laid out once the metrics come. It must not end the program.
    Rig rig(this, {});
    rig.clipboard.setFromOutside(QStringLiteral("early"));
    rig.clipboard.setFromOutside(QStringLiteral("earlier than the font"));
    rig.clipboard.flush(); // both reads wait for the preparer before its metrics
    rig.preparer.setMetrics(metrics(2));
    QTRY_COMPARE(rig.got.results.size(), 1);
    const PreparedClipboardText &r = rig.got.results.first();
    QCOMPARE(r.change, quint64(2));
    QVERIFY(!r.relayout);
    QCOMPARE(r.sample.text, QStringLiteral("earlier than the font"));
    QCOMPARE(r.layout->width(), 2.0 * 21);
}

void TestClipboardPreparer::preparesEachChange()
{
    Rig rig(this, metrics(1));
    const auto &got = rig.got;
    QVERIFY(rig.copy(QStringLiteral("a\r\nb")));
    QCOMPARE(got.results[0].sample.text, QStringLiteral("a\x7f\x7f"
                                                        "b"));
    QVERIFY(got.results[0].sample.changed);
    // The same text again changes nothing and is not laid out again.
    QVERIFY(rig.copy(QStringLiteral("a\r\nb")));
    QVERIFY(!got.results[1].sample.changed);
    QVERIFY(!got.results[1].layout);
    // A failed read.
    QVERIFY(rig.copy(std::nullopt));
    QVERIFY(got.results[2].sample.failed);
    QCOMPARE(got.results[2].change, quint64(3));
}

void TestClipboardPreparer::newMetricsLayTheShownTextOutAgain()
{
    Rig rig(this, metrics(1));
    const auto &got = rig.got;
    QVERIFY(rig.copy(QStringLiteral("twelve chars")));
    QCOMPARE(got.results[0].layout->width(), 12.0);

    rig.preparer.setMetrics(metrics(3));
    QTRY_COMPARE(got.results.size(), 2);
    const PreparedClipboardText &r = got.results[1];
    QVERIFY(r.relayout);
    QCOMPARE(r.change, quint64(1));
    QCOMPARE(r.sample.text, QStringLiteral("twelve chars"));
    QCOMPARE(r.layout->width(), 36.0);

    // Later texts are laid out in the new metrics; a relayout of a text a newer change
    // has overtaken is not reported.
    QVERIFY(rig.copy(QStringLiteral("four")));
    QCOMPARE(got.results[2].layout->width(), 12.0);
}

void TestClipboardPreparer::tooLargeShowsNotice()
{
    Rig rig(this, metrics(1));
    const auto &got = rig.got;
    QVERIFY(rig.copy(std::nullopt, true));
    QCOMPARE(got.results[0].sample.text, ClipboardPreparer::TooLargeNotice);
    QVERIFY(!got.results[0].sample.failed);
    // The next change reads as usual.
    QVERIFY(rig.copy(QStringLiteral("small")));
    QCOMPARE(got.results[1].sample.text, QStringLiteral("small"));
}

QTEST_GUILESS_MAIN(TestClipboardPreparer)
#include "tst_clipboardpreparer.moc"
