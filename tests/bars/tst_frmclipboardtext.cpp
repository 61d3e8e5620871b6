// SPDX-License-Identifier: MIT
#include "bars/clipboardlabel.h"
#include "bars/frmclipboardtext.h"
#include "rules/clipboardpreparer.h"
#include "support/fakeclipboard.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
const QColor Background(255, 255, 192);
const QColor Blue(0, 0, 255);

// Pixels of img that are neither the background nor near it: the drawn text.
int inkPixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - 255) + std::abs(c.green() - 255) + std::abs(c.blue() - 192) > 90)
                ++n;
        }
    }
    return n;
}

// The label as it draws itself on the bar's background.
QImage renderLabel(ClipboardLabel *label)
{
    QImage img(label->size(), QImage::Format_RGB32);
    img.fill(Background);
    label->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    return img;
}

// The text with the marks that stand for its control characters, tabs kept.
QString shownText(QString text)
{
    for (QChar &c : text) {
        if (c != u'\t')
            c = QChar(TextLayout::shownChar(c.unicode()));
    }
    return text;
}

// The whole text drawn in one go, as a label wide enough for it would draw it.
QImage renderWhole(ClipboardLabel *label, const QString &text)
{
    QImage img(label->size(), QImage::Format_RGB32);
    img.fill(Background);
    QPainter p(&img);
    p.setFont(label->font());
    p.setPen(Blue);
    p.drawText(QPointF(std::round(label->offset() / 15), label->baseline()), shownText(text));
    return img;
}

// A text wider than the viewport but quick to slide through: about 1.5 viewports.
QString longText()
{
    QString text;
    for (int i = 0; text.size() < 100; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    return text;
}
} // namespace

class TestFrmClipboardText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void windowAndTimers();

    void labelFollowsBarFont();
    void showsEachChangeWithoutPolling();
    void readsEveryTickWithoutChangeNotices();
    void failedReadEmptiesAndNextChangeRecovers();
    void olderResultNeverReplacesNewer_data();
    void olderResultNeverReplacesNewer();
    void newerChangeCutsLongLayoutShort();
    void timerShowsNewTextWhileHidden();
    void tooLargeTextShowsNotice();
    void fontChangeLaysShownTextOutAgain();
    void accessibleNameIsBounded();

    void slideTimerRunsOnlyWhileSliding();

    void holdingRightArrowSlidesToEndAndStops();
    void holdingLeftArrowSlidesBack();
    void homeButtonsJumpOnClick();
    void labelPassesMouseOnArrowsDoNot();

    void drawsAsOneLine_data();
    void drawsAsOneLine();
    void lineBreaksShowMarks();
    void widthMatchesWholeText_data();
    void widthMatchesWholeText();
    void hugeTextStaysSmall();
    void invisibleCharactersDrawLittle_data();
    void invisibleCharactersDrawLittle();

private:
    FakeClipboard *m_clipboard = nullptr;
    FrmClipboardText *m_bar = nullptr;
    ClipboardLabel *label() const
    {
        return m_bar->findChild<ClipboardLabel *>(QStringLiteral("lblClipboard"));
    }
    QWidget *child(const char *name) const
    {
        return m_bar->findChild<QWidget *>(QLatin1String(name));
    }
    // Waits until the bar has taken the clipboard's latest result.
    void waitShown()
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_bar->shownChange(), m_clipboard->change, 60000);
    }
    void copy(const std::optional<QString> &text)
    {
        m_clipboard->setFromOutside(text);
        waitShown();
    }
    // Makes the bar anew over a clipboard that does not read by itself.
    void polling()
    {
        delete m_bar;
        m_clipboard->notifies = false;
        m_bar = new FrmClipboardText(*m_clipboard);
    }
};

void TestFrmClipboardText::init()
{
    m_clipboard = new FakeClipboard;
    m_bar = new FrmClipboardText(*m_clipboard);
}

void TestFrmClipboardText::cleanup()
{
    delete m_bar;
    delete m_clipboard;
}

void TestFrmClipboardText::controlsAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry"); // pixels within the parent, the border's 1 px included

    QTest::newRow("picMask") << "picMask" << QRect(15, -4, 437, 25);
    QTest::newRow("lblClipboard") << "lblClipboard" << QRect(0, 5, 437, 13);
    QTest::newRow("imgLeftHome") << "imgLeftHome" << QRect(462, 2, 13, 13);
    QTest::newRow("imgLeft") << "imgLeft" << QRect(476, 2, 13, 13);
    QTest::newRow("imgRight") << "imgRight" << QRect(491, 2, 13, 13);
    QTest::newRow("imgRightHome") << "imgRightHome" << QRect(505, 2, 13, 13);
}

void TestFrmClipboardText::controlsAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QWidget *w = m_bar->findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    if (name == u"lblClipboard")
        QCOMPARE(w->parentWidget(), child("picMask"));
    else
        QCOMPARE(w->parentWidget(), m_bar);
}

void TestFrmClipboardText::windowAndTimers()
{
    QCOMPARE(m_bar->objectName(), QStringLiteral("frmClipboardText"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(m_bar);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Clipboard text bar"));
    // The arrows are named by what they do.
    const QList<std::pair<const char *, QString>> arrows{
        {"imgLeftHome", QStringLiteral("Jump to the text's start")},
        {"imgLeft", QStringLiteral("Slide towards the text's start (hold)")},
        {"imgRight", QStringLiteral("Slide towards the text's end (hold)")},
        {"imgRightHome", QStringLiteral("Jump to the text's end")}};
    for (const auto &[name, does] : arrows) {
        QAccessibleInterface *arrow = QAccessible::queryAccessibleInterface(child(name));
        QVERIFY(arrow);
        QCOMPARE(arrow->text(QAccessible::Name), does);
    }
    QCOMPARE(m_bar->size(), QSize(560, 17)); // 8370 x 225 twips and a 1 px border
    QVERIFY(!m_bar->isVisible());
    QVERIFY(m_bar->windowIcon().availableSizes().contains(QSize(32, 32)));
    QCOMPARE(m_bar->palette().color(QPalette::Window), Background);

    auto *sampler = m_bar->findChild<QTimer *>(QStringLiteral("tmrSampler"));
    auto *slide = m_bar->findChild<QTimer *>(QStringLiteral("tmrSlideText"));
    QVERIFY(sampler && slide);
    QCOMPARE(sampler->interval(), 100);
    QCOMPARE(slide->interval(), 50);
    // The clipboard reads by itself: no tick; nothing slides: no slide timer. An idle bar
    // never wakes up.
    QVERIFY(!sampler->isActive());
    QVERIFY(!slide->isActive());

    QCOMPARE(label()->text(), QString());
    QCOMPARE(m_bar->view().direction(), SlideDirection::None);
    QCOMPARE(m_bar->view().viewportWidth(), 6555.0);
}

void TestFrmClipboardText::labelFollowsBarFont()
{
    // The program gives its bars a smaller font; the label draws and measures in it, also
    // when it comes after the bar was made.
    const QFont appFont = QApplication::font();
    QFont small = appFont;
    small.setPointSizeF(7.5);
    m_bar->setFont(small);
    QCOMPARE(label()->font().pointSizeF(), 7.5);
    QCOMPARE(label()->font().family(), appFont.family());
    QVERIFY(!label()->font().kerning());

    copy(QStringLiteral("Quillet"));
    QCOMPARE(label()->textWidthPixels(), QFontMetricsF(small).horizontalAdvance(u"Quillet"_qs));
}

void TestFrmClipboardText::showsEachChangeWithoutPolling()
{
    // One read at the start, for the text the clipboard already holds; then none of the
    // bar's own: the clipboard reads after each change by itself.
    QCOMPARE(m_clipboard->reads, 1);
    waitShown();
    m_clipboard->content = QStringLiteral("first");
    QTest::qWait(250);
    QCOMPARE(m_clipboard->reads, 1);
    QCOMPARE(label()->text(), QString());

    copy(QStringLiteral("second"));
    QCOMPARE(label()->text(), QStringLiteral("second"));
    QCOMPARE(label()->property("shownText").toString(), QStringLiteral("second"));
    QCOMPARE(label()->accessibleName(), QStringLiteral("second"));

    // Several changes in a row: the latest shows.
    m_clipboard->setFromOutside(QStringLiteral("a"));
    m_clipboard->setFromOutside(QStringLiteral("b"));
    copy(std::nullopt);
    QCOMPARE(label()->text(), QString());
    copy(QStringLiteral("third"));
    QCOMPARE(label()->text(), QStringLiteral("third"));
}

void TestFrmClipboardText::readsEveryTickWithoutChangeNotices()
{
    polling();
    auto *sampler = m_bar->findChild<QTimer *>(QStringLiteral("tmrSampler"));
    QVERIFY(sampler->isActive());
    QCOMPARE(sampler->interval(), 100);
    m_clipboard->content = QStringLiteral("x");
    const int reads = m_clipboard->reads;
    for (int i = 0; i < 3; ++i)
        m_bar->sampleClipboard();
    QVERIFY(m_clipboard->reads >= reads + 3);
    QTRY_COMPARE(label()->text(), QStringLiteral("x"));
    // A change without notice still shows at a tick of the timer.
    m_clipboard->content = QStringLiteral("y");
    QTRY_COMPARE_WITH_TIMEOUT(label()->text(), QStringLiteral("y"), 5000);
}

void TestFrmClipboardText::failedReadEmptiesAndNextChangeRecovers()
{
    copy(longText());
    QCOMPARE(label()->text(), longText());
    QTest::mouseClick(child("imgRightHome"), Qt::LeftButton);
    QVERIFY(m_bar->view().left() < 0);

    m_clipboard->readFails = true;
    copy(QStringLiteral("unreadable"));
    QCOMPARE(label()->text(), QString());
    QCOMPARE(inkPixels(renderLabel(label())), 0);

    // The next change is read again, and its text shows from its start.
    m_clipboard->readFails = false;
    copy(longText());
    QCOMPARE(label()->text(), longText());
    QCOMPARE(m_bar->view().left(), 0.0);
    QCOMPARE(label()->offset(), 0.0);
}

void TestFrmClipboardText::olderResultNeverReplacesNewer_data()
{
    QTest::addColumn<QString>("newest");
    QTest::newRow("the newest differs") << QStringLiteral("newest");
    // Were the late text taken as the shown one, this one would be judged unchanged.
    QTest::newRow("the newest carries the late text") << QStringLiteral("older");
}

void TestFrmClipboardText::olderResultNeverReplacesNewer()
{
    QFETCH(QString, newest);
    // An owner that answered late: its result comes after that of a newer change.
    m_clipboard->report(5, QStringLiteral("newer"));
    QTRY_COMPARE(m_bar->shownChange(), quint64(5));
    QSignalSpy sampled(m_bar, &FrmClipboardText::sampled);
    m_clipboard->report(4, QStringLiteral("older"));
    m_clipboard->report(3, std::nullopt);
    m_clipboard->report(6, newest);
    QTRY_COMPARE(m_bar->shownChange(), quint64(6));
    QCOMPARE(label()->text(), newest);
    for (const QList<QVariant> &s : sampled)
        QCOMPARE(s[0].toULongLong(), quint64(6));
}

void TestFrmClipboardText::newerChangeCutsLongLayoutShort()
{
    // A text that takes long to lay out (every piece is shaped), then at once a short one:
    // the short one shows, and the long one never does.
    QString slow;
    slow.reserve(2 * 1024 * 1024);
    while (slow.size() < 2 * 1024 * 1024)
        slow += QStringLiteral("e\u0301\u0302\u0303\u0304 ");
    QSignalSpy sampled(m_bar, &FrmClipboardText::sampled);
    m_clipboard->setFromOutside(slow);
    const quint64 slowChange = m_clipboard->change;
    copy(QStringLiteral("short"));
    QCOMPARE(label()->text(), QStringLiteral("short"));
    for (const QList<QVariant> &s : sampled)
        QVERIFY(s[0].toULongLong() != slowChange);
}

void TestFrmClipboardText::tooLargeTextShowsNotice()
{
    copy(longText());
    QTest::mouseClick(child("imgRightHome"), Qt::LeftButton);
    QVERIFY(m_bar->view().left() < 0);
    m_clipboard->report(m_clipboard->change + 1, std::nullopt, true);
    waitShown();
    QCOMPARE(label()->text(), ClipboardPreparer::TooLargeNotice);
    QCOMPARE(m_bar->view().left(), 0.0);
    QVERIFY(inkPixels(renderLabel(label())) > 0);
    // A later change reads normally.
    copy(QStringLiteral("after"));
    QCOMPARE(label()->text(), QStringLiteral("after"));
}

void TestFrmClipboardText::fontChangeLaysShownTextOutAgain()
{
    // The same text in a larger font: laid out again on the preparer's thread, W follows,
    // and L stays where the user slid it.
    copy(longText().repeated(3));
    QTest::mouseClick(child("imgLeft"), Qt::LeftButton); // nothing to undo: at the start
    QTest::mousePress(child("imgRight"), Qt::LeftButton);
    QTRY_VERIFY(m_bar->view().left() <= -600);
    QTest::mouseRelease(child("imgRight"), Qt::LeftButton);
    const double left = m_bar->view().left();
    const double before = label()->textWidthPixels();
    const quint64 change = m_bar->shownChange();

    QFont larger = m_bar->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    m_bar->setFont(larger);
    QTRY_VERIFY(label()->textWidthPixels() > before * 1.5);
    QCOMPARE(m_bar->shownChange(), change);
    QCOMPARE(m_bar->view().left(), left);
    QCOMPARE(label()->offset(), left);
    QCOMPARE(m_bar->view().width(), label()->textWidthPixels() * 15);
    QCOMPARE(label()->text(), longText().repeated(3));
}

void TestFrmClipboardText::accessibleNameIsBounded()
{
    const QString text = QStringLiteral("0123456789").repeated(50000);
    copy(text);
    const QString name = label()->accessibleName();
    QVERIFY2(name.size() < 300, qPrintable(QString::number(name.size())));
    QVERIFY(name.startsWith(text.left(ClipboardLabel::SummaryLength)));
    QVERIFY(name.contains(QStringLiteral("500000")));
    // A pair of surrogates is never cut in two.
    copy(QString(ClipboardLabel::SummaryLength - 1, u'a') +
         QStringLiteral("\U0001F600").repeated(10));
    QVERIFY(!label()->accessibleName().contains(QChar(0xd83d) + QStringLiteral("\u2026")));
}

void TestFrmClipboardText::timerShowsNewTextWhileHidden()
{
    QVERIFY(!m_bar->isVisible());
    m_clipboard->setFromOutside(QStringLiteral("from the timer"));
    QTRY_COMPARE_WITH_TIMEOUT(label()->text(), QStringLiteral("from the timer"), 2000);
    m_clipboard->setFromOutside(QStringLiteral("again"));
    QTRY_COMPARE_WITH_TIMEOUT(label()->text(), QStringLiteral("again"), 2000);
}

void TestFrmClipboardText::slideTimerRunsOnlyWhileSliding()
{
    copy(longText());
    auto *slide = m_bar->findChild<QTimer *>(QStringLiteral("tmrSlideText"));
    QVERIFY(!slide->isActive());
    QTest::mousePress(child("imgRight"), Qt::LeftButton);
    QVERIFY(slide->isActive());
    QTest::mouseRelease(child("imgRight"), Qt::LeftButton);
    QVERIFY(!slide->isActive());

    // Held to the end: the slide stops by itself, and so does its timer.
    QTest::mousePress(child("imgRight"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_bar->view().direction(), SlideDirection::None, 10000);
    QVERIFY(!slide->isActive());
    QTest::mouseRelease(child("imgRight"), Qt::LeftButton);

    // Nothing to slide towards: the left arrow at the start stops at once.
    QTest::mouseClick(child("imgLeftHome"), Qt::LeftButton);
    QTest::mousePress(child("imgLeft"), Qt::LeftButton);
    QTRY_VERIFY(!slide->isActive());
    QCOMPARE(m_bar->view().left(), 0.0);
    QTest::mouseRelease(child("imgLeft"), Qt::LeftButton);
}

void TestFrmClipboardText::holdingRightArrowSlidesToEndAndStops()
{
    copy(longText());
    const ClipboardView &view = m_bar->view();
    QVERIFY(view.width() > 1.3 * view.viewportWidth());

    QTest::mousePress(child("imgRight"), Qt::LeftButton);
    QCOMPARE(view.direction(), SlideDirection::TowardsEnd);
    QTRY_VERIFY(view.left() <= -400);
    QCOMPARE(std::fmod(view.left(), 200.0), 0.0);
    QCOMPARE(label()->offset(), view.left());
    // It stops by itself, the text's end on the viewport's right edge, the button still held.
    QTRY_COMPARE_WITH_TIMEOUT(view.direction(), SlideDirection::None, 10000);
    QVERIFY(std::abs(view.left() + view.width() - view.viewportWidth()) <= 0.5);
    const double end = view.left();
    QTest::qWait(120);
    QCOMPARE(view.left(), end);
    QTest::mouseRelease(child("imgRight"), Qt::LeftButton);
    QCOMPARE(view.left(), end);
    QCOMPARE(label()->offset(), end);
}

void TestFrmClipboardText::holdingLeftArrowSlidesBack()
{
    copy(longText());
    const ClipboardView &view = m_bar->view();
    QTest::mouseClick(child("imgRightHome"), Qt::LeftButton);
    const double end = view.left();
    QVERIFY(end < -200);

    QTest::mousePress(child("imgLeft"), Qt::LeftButton);
    QCOMPARE(view.direction(), SlideDirection::TowardsStart);
    QTRY_VERIFY(view.left() > end);
    QTest::mouseRelease(child("imgLeft"), Qt::LeftButton);
    QCOMPARE(view.direction(), SlideDirection::None);
    const double stopped = view.left();
    QTest::qWait(120);
    QCOMPARE(view.left(), stopped); // released: no more sliding

    // Any button holds an arrow.
    QTest::mousePress(child("imgLeft"), Qt::RightButton);
    QTRY_COMPARE(view.left(), 0.0);
    QCOMPARE(view.direction(), SlideDirection::None);
    QTest::mouseRelease(child("imgLeft"), Qt::RightButton);
}

void TestFrmClipboardText::homeButtonsJumpOnClick()
{
    copy(longText());
    const ClipboardView &view = m_bar->view();
    // A press alone is no click.
    QTest::mousePress(child("imgRightHome"), Qt::LeftButton);
    QCOMPARE(view.left(), 0.0);
    QTest::mouseRelease(child("imgRightHome"), Qt::LeftButton);
    QCOMPARE(view.left(), view.viewportWidth() - view.width());
    QCOMPARE(label()->offset(), view.left());

    // The right button does not click.
    QTest::mouseClick(child("imgLeftHome"), Qt::RightButton);
    QVERIFY(view.left() < 0);
    QTest::mouseClick(child("imgLeftHome"), Qt::LeftButton);
    QCOMPARE(view.left(), 0.0);
    QCOMPARE(label()->offset(), 0.0);
}

void TestFrmClipboardText::labelPassesMouseOnArrowsDoNot()
{
    m_bar->moveTwips(1500, 3000);
    m_bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_bar));
    QSignalSpy downs(m_bar, &BarWindow::barMouseDown);
    QSignalSpy ups(m_bar, &BarWindow::barMouseUp);

    QTest::mousePress(label(), Qt::LeftButton, {}, QPoint(10, 4));
    QTest::mouseRelease(label(), Qt::LeftButton, {}, QPoint(10, 4));
    QCOMPARE(downs.size(), 1);
    QCOMPARE(ups.size(), 1);
    QCOMPARE(downs[0][0].toInt(), 1);
    QCOMPARE(downs[0][1].toDouble(), 150.0); // the label's own coordinates, in twips
    QCOMPARE(downs[0][2].toDouble(), 60.0);

    QTest::mouseClick(child("imgRight"), Qt::LeftButton);
    QTest::mouseClick(child("imgLeftHome"), Qt::RightButton);
    QCOMPARE(downs.size(), 1);
}

void TestFrmClipboardText::drawsAsOneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("left"); // twips

    QTest::newRow("plain") << QStringLiteral("Quillet 1.0 by KQ") << 0.0;
    QTest::newRow("markup shows as written") << QStringLiteral("<b>x</b> <img src=a.png>") << 0.0;
    QTest::newRow("ampersand as itself") << QStringLiteral("Tom && Jerry & Co") << 0.0;
    QTest::newRow("line breaks") << QStringLiteral("one\r\ntwo\nthree\rfour") << 0.0;
    QString pieces;
    for (int i = 0; pieces.size() < 3000; ++i)
        pieces += QStringLiteral("Ab%1.fi,Wa\tT\u00e9\u0436\u2014").arg(i);
    QTest::newRow("many pieces, start") << pieces << 0.0;
    QTest::newRow("many pieces, slid") << pieces << -40000.0;
    QTest::newRow("many pieces, slid by a fraction of a pixel") << pieces << -40007.0;
    QTest::newRow("many pieces, far") << pieces << -240000.0;
    QTest::newRow("tab starts the last piece")
        << (QString(100, u'a') + QStringLiteral("\t") + QString(200, u'b')) << -20000.0;
    QTest::newRow("control characters and NUL as marks")
        << (QStringLiteral("a") + QChar(0) + QStringLiteral("b\x01\x1f c\u0085d")) << 0.0;
    QTest::newRow("tabs among pieces, slid")
        << QStringLiteral("ab\tc\t\t").repeated(300) << -30000.0;
    QTest::newRow("zero-width run, then text")
        << (QString(700, QChar(0x200b)) + QStringLiteral("visible text")) << 0.0;
}

void TestFrmClipboardText::drawsAsOneLine()
{
    QFETCH(QString, text);
    QFETCH(double, left);
    copy(text);
    label()->setOffset(left);
    const QImage drawn = renderLabel(label());
    QVERIFY(inkPixels(drawn) > 0);
    // Drawn in pieces, the text looks exactly as if drawn whole as plain text.
    const QImage whole = renderWhole(label(), label()->text());
    if (drawn != whole) {
        drawn.save(QDir::temp().filePath(QStringLiteral("tst_frmclipboardtext-drawn.png")));
        whole.save(QDir::temp().filePath(QStringLiteral("tst_frmclipboardtext-whole.png")));
    }
    QVERIFY(drawn == whole);
}

void TestFrmClipboardText::lineBreaksShowMarks()
{
    copy(QStringLiteral("\r\n\r\n"));
    QCOMPARE(label()->text(), QString(4, QChar(0x7f)));
    QVERIFY(inkPixels(renderLabel(label())) > 0);

    // A CR LF pair is two marks: wider than a lone line feed by one mark.
    copy(QStringLiteral("a\nb"));
    const double one = label()->textWidthPixels();
    copy(QStringLiteral("a\r\nb"));
    const double two = label()->textWidthPixels();
    const double mark =
        QFontMetricsF(label()->font()).horizontalAdvance(QChar(ClipboardLabel::LineBreakMark));
    QVERIFY(mark > 2);
    QCOMPARE(two - one, mark);
}

void TestFrmClipboardText::widthMatchesWholeText_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("latin") << QStringLiteral("The quick brown fox, AV To Wa fi ffl. ").repeated(40);
    QTest::newRow("accents and cyrillic")
        << QStringLiteral("\u00e9t\u00e9 \u0416\u0443\u043a \u03a9\u03bc\u03b5\u03b3\u03b1 ")
               .repeated(60);
    QTest::newRow("tabs") << QStringLiteral("a\tbb\tccc\t").repeated(60);
    QTest::newRow("control characters") << (QString(300, QChar(0)) + QStringLiteral("\x01\x02x"));
    // The text's last piece begins with a tab and goes on after it.
    QTest::newRow("tab starts the last piece")
        << (QString(100, u'a') + QStringLiteral("\t") + QString(200, u'b'));
    QTest::newRow("tab within the last piece")
        << (QStringLiteral("word ").repeated(60) + QStringLiteral("x\ty\tz"));
    QTest::newRow("combining marks") << QStringLiteral("e\u0301a\u0308o\u0302 ").repeated(100);
    QTest::newRow("arabic")
        << QStringLiteral("\u0645\u0631\u062d\u0628\u0627 \u0628\u0643 ").repeated(60);
    QTest::newRow("cjk") << QStringLiteral("\u65e5\u672c\u8a9e\u306e\u6587").repeated(100);
    QTest::newRow("emoji, no blanks")
        << QStringLiteral("x\U0001F600\U0001F44D\U0001F3FD").repeated(100);
}

void TestFrmClipboardText::widthMatchesWholeText()
{
    QFETCH(QString, text);
    copy(text);
    const double whole =
        QFontMetricsF(label()->font()).horizontalAdvance(shownText(label()->text()));
    // Laid out in pieces, the text is as wide as laid out whole; pieces that need shaping
    // may differ by a fraction of a pixel where they meet.
    QVERIFY2(std::abs(label()->textWidthPixels() - whole) < 1.0,
             qPrintable(QStringLiteral("%1 vs %2").arg(label()->textWidthPixels()).arg(whole)));
    QCOMPARE(m_bar->view().width(), std::max(6555.0, label()->textWidthPixels() * 15));
}

void TestFrmClipboardText::hugeTextStaysSmall()
{
    QString huge;
    huge.reserve(5 * 1024 * 1024);
    while (huge.size() < 5 * 1024 * 1024 - 100)
        huge += QStringLiteral("Lorem ipsum dolor sit amet,\r\nconsectetur adipiscing elit. ");
    huge += QStringLiteral("THE END");
    copy(huge);

    // Far wider than any widget may be, yet the label stays the viewport's size.
    QVERIFY(label()->textWidthPixels() > 16777215.0);
    QCOMPARE(label()->size(), QSize(437, 13));
    QCOMPARE(m_bar->view().width(), label()->textWidthPixels() * 15);

    // A paint draws only about a viewport's worth of characters, at the start and at the end.
    QVERIFY(inkPixels(renderLabel(label())) > 0);
    QVERIFY(label()->charactersLastDrawn() > 0);
    QVERIFY(label()->charactersLastDrawn() < 2000);
    QTest::mouseClick(child("imgRightHome"), Qt::LeftButton);
    QCOMPARE(label()->offset(), 6555.0 - m_bar->view().width());
    const QImage end = renderLabel(label());
    QVERIFY(label()->charactersLastDrawn() < 2000);
    // The text's last ink stands at the viewport's right edge.
    int lastInkX = -1;
    for (int x = end.width() - 1; x >= 0 && lastInkX < 0; --x) {
        for (int y = 0; y < end.height(); ++y) {
            if (end.pixelColor(x, y) != Background) {
                lastInkX = x;
                break;
            }
        }
    }
    QVERIFY2(lastInkX >= end.width() - 3, qPrintable(QString::number(lastInkX)));
}

void TestFrmClipboardText::invisibleCharactersDrawLittle_data()
{
    QTest::addColumn<QString>("text");
    const qsizetype n = 256 * 1024;
    QTest::newRow("NUL") << QString(n, QChar(0));
    QTest::newRow("tabs") << QString(n, u'\t');
    QTest::newRow("zero-width spaces") << QString(n, QChar(0x200b));
    QTest::newRow("combining marks") << QString(n, QChar(0x0301));
}

void TestFrmClipboardText::invisibleCharactersDrawLittle()
{
    // Characters that take no room, or no ink, still cost a paint only what shows.
    QFETCH(QString, text);
    copy(text);
    QCOMPARE(label()->text().size(), text.size());
    renderLabel(label());
    QVERIFY2(label()->charactersLastDrawn() < 2000,
             qPrintable(QString::number(label()->charactersLastDrawn())));
    QTest::mouseClick(child("imgRightHome"), Qt::LeftButton);
    renderLabel(label());
    QVERIFY2(label()->charactersLastDrawn() < 2000,
             qPrintable(QString::number(label()->charactersLastDrawn())));
}

QTEST_MAIN(TestFrmClipboardText)
#include "tst_frmclipboardtext.moc"
