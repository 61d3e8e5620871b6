// SPDX-License-Identifier: MIT
#include "fill/formfiller.h"
#include "support/fakeclipboard.h"
#include "support/fakedesktop.h"
#include "support/fakekeyboard.h"

#include <QSignalSpy>
#include <QTest>

#include <array>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(FocusedWindow::Kind)

namespace {

constexpr int Auth = 0, At = 1, Title = 3, Ver = 4, D45 = 6;

// A PAD text of our own: one field with an escape, one with non-ASCII text.
const QByteArray Pad = "<XML_DIZ_INFO><Company_Info><Company_Name>Smith &amp; Sons</Company_Name>"
                       "<Author_Email>kq@example.org</Author_Email></Company_Info>"
                       "<Program_Info><Program_Name>Quillet Über</Program_Name>"
                       "<Program_Version>2.5</Program_Version></Program_Info>"
                       "<Char_Desc_45>Fills &lt;forms&gt; fast</Char_Desc_45></XML_DIZ_INFO>";

} // namespace

// Filling another program's form: the paste after a click, the keys, fill orders. The
// keyboard, clipboard and message boxes are the recording fakes.
class TestFormFiller : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void click_data();
    void click();
    void optionsThatNeedKeystrokesStayOffWithoutThem();
    void pasteWaitsUntilTheTextHasReachedTheDesktop();
    void eachOptionChangeIsSaved_data();
    void eachOptionChangeIsSaved();
    void writtenPasteKeyInAnyCaseOffersThePrimary();
    void takenKeyGivesOneMessageAndTheOthersWork();
    void badKeyTextIsNamed();
    void recordedOrderWithSkipIsReplayedByTheKey();
    void cancelledOrEmptyRecordingSavesNothing();
    void backAndRestartKeys();
    void keyWalksTheBarWithoutAnOrder();
    void keyDoesNothingWithoutAFormOrAFile();
    void loadingAFileStartsTheOrderAgain();
    void deletingTheActiveOrder();
    void savedSettingsComeBack();
    void storedKeysAreGrabbedOnceAsked();
    void typingWaitsForTheUser_data();
    void typingWaitsForTheUser();
    void stepThatTypedNothingIsStillToBeFilled();
    void queuedPastesEachPasteTheirOwnText();
    void replaceText_data();
    void replaceText();
    void keysAreOnOnlyWhileOneIsGrabbed();
    void keysSetTwiceAndBadPasteKeysAreNamed();

private:
    FormFiller &filler(FillSettings settings = {});

    std::unique_ptr<FakeKeyboard> m_keyboard;
    std::unique_ptr<FakeClipboard> m_clipboard;
    std::unique_ptr<FakeDesktop> m_desktop;
    std::unique_ptr<PadFields> m_pad;
    std::unique_ptr<FormFiller> m_filler;
    std::optional<QString> m_answer; // what the name dialog answers
    QStringList m_asked;
};

void TestFormFiller::init()
{
    m_keyboard = std::make_unique<FakeKeyboard>();
    m_clipboard = std::make_unique<FakeClipboard>();
    m_desktop = std::make_unique<FakeDesktop>();
    m_pad = std::make_unique<PadFields>();
    m_pad->setPadText(Pad);
    m_filler.reset();
    m_answer = u"Example Site"_s;
    m_asked.clear();
    // The form on the other side takes each paste as it comes.
    m_keyboard->onSend = [this](const QString &keys) {
        if (keys.endsWith(u"+V"_s) || keys.endsWith(u"+Ins"_s))
            m_clipboard->take();
    };
}

FormFiller &TestFormFiller::filler(FillSettings settings)
{
    m_filler = std::make_unique<FormFiller>(*m_keyboard, *m_clipboard, *m_desktop, *m_pad,
                                            [this](const QString &suggestion) {
                                                m_asked << suggestion;
                                                return m_answer;
                                            });
    m_filler->begin(std::move(settings));
    m_filler->grabStoredKeys();
    m_filler->padLoaded(u"/pads/a.xml"_s);
    return *m_filler;
}

void TestFormFiller::click_data()
{
    QTest::addColumn<bool>("pasteOnClick");
    QTest::addColumn<bool>("tabAfterPaste");
    QTest::addColumn<bool>("copyDecoded");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<FocusedWindow::Kind>("focus");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("primary");

    const auto Other = FocusedWindow::Kind::Other;
    QTest::newRow("options off: copy only")
        << false << false << false << false << Other << u"Form"_s << Auth << u"Smith &amp; Sons"_s
        << QStringList() << false;
    QTest::newRow("options off, Shift+click: decoded copy")
        << false << false << false << true << Other << u"Form"_s << Auth << u"Smith & Sons"_s
        << QStringList() << false;
    QTest::newRow("Copy Decoded alone: decoded copy")
        << false << false << true << false << Other << u"Form"_s << Auth << u"Smith & Sons"_s
        << QStringList() << false;
    QTest::newRow("Copy Decoded alone, Shift+click: copy as written")
        << false << false << true << true << Other << u"Form"_s << D45
        << u"Fills &lt;forms&gt; fast"_s << QStringList() << false;
    QTest::newRow("paste decoded, as a form needs it")
        << true << false << false << false << Other << u"Form"_s << Auth << u"Smith & Sons"_s
        << QStringList{u"Ctrl+V"_s} << false;
    QTest::newRow("Shift+click pastes as written")
        << true << false << false << true << Other << u"Form"_s << Auth << u"Smith &amp; Sons"_s
        << QStringList{u"Ctrl+V"_s} << false;
    QTest::newRow("Copy Decoded changes no paste")
        << true << false << true << false << Other << u"Form"_s << D45 << u"Fills <forms> fast"_s
        << QStringList{u"Ctrl+V"_s} << false;
    QTest::newRow("Copy Decoded, Shift+click pastes as written")
        << true << false << true << true << Other << u"Form"_s << D45
        << u"Fills &lt;forms&gt; fast"_s << QStringList{u"Ctrl+V"_s} << false;
    QTest::newRow("Tab after paste, once the paste is taken")
        << true << true << false << false << Other << u"Form"_s << Title << u"Quillet Über"_s
        << QStringList{u"Ctrl+V"_s, u"Tab"_s} << false;
    QTest::newRow("Tab after Paste alone pastes nothing")
        << false << true << false << false << Other << u"Form"_s << Title << u"Quillet Über"_s
        << QStringList() << false;
    QTest::newRow("xterm: Shift+Insert and the primary selection")
        << true << false << false << false << Other << u"XTerm"_s << Ver << u"2.5"_s
        << QStringList{u"Shift+Ins"_s} << true;
    QTest::newRow("GNOME Terminal: Ctrl+Shift+V")
        << true << false << false << false << Other << u"Gnome-terminal"_s << Ver << u"2.5"_s
        << QStringList{u"Ctrl+Shift+V"_s} << false;
    QTest::newRow("focus in one of our windows: copy only")
        << true << true << false << false << FocusedWindow::Kind::Own << u"Quillet"_s << Ver
        << u"2.5"_s << QStringList() << false;
    QTest::newRow("no window has the focus: copy only")
        << true << true << false << false << FocusedWindow::Kind::None << QString() << Ver
        << u"2.5"_s << QStringList() << false;
}

void TestFormFiller::click()
{
    QFETCH(bool, pasteOnClick);
    QFETCH(bool, tabAfterPaste);
    QFETCH(bool, copyDecoded);
    QFETCH(bool, shift);
    QFETCH(FocusedWindow::Kind, focus);
    QFETCH(QString, windowClass);
    QFETCH(int, button);
    QFETCH(QString, copied);
    QFETCH(QStringList, sent);
    QFETCH(bool, primary);

    m_keyboard->focus = {focus, windowClass.toLower(), windowClass};
    FillSettings settings;
    settings.pasteOnClick = pasteOnClick;
    settings.tabAfterPaste = tabAfterPaste;
    settings.copyDecoded = copyDecoded;
    FormFiller &f = filler(settings);
    // What the bar does on a click: copy in the click's form, then tell the filler.
    const FieldForm form = f.clickForm(shift);
    m_pad->GrabField(button, *m_clipboard, form);
    f.fieldCopied(button, form);

    QCOMPARE(m_clipboard->content, std::optional<QString>(copied));
    QCOMPARE(m_keyboard->sent, sent);
    QCOMPARE(m_clipboard->selection, primary ? std::optional<QString>(copied) : std::nullopt);
    QVERIFY(m_desktop->messages.isEmpty());
}

void TestFormFiller::optionsThatNeedKeystrokesStayOffWithoutThem()
{
    m_keyboard->sendsKeys = false;
    FillSettings stored;
    stored.pasteOnClick = true; // from a machine that had XTEST
    stored.fieldKeys = true;
    FormFiller &f = filler(stored);
    QVERIFY(!f.settings().pasteOnClick);
    QVERIFY(!f.settings().fieldKeys);
    QVERIFY(m_desktop->messages.isEmpty()); // nothing said before the user asks
    QVERIFY(m_keyboard->grabbed.isEmpty());
    QCOMPARE(m_keyboard->prepared, 0); // nor asked at the start

    QVERIFY(!f.setPasteOnClick(true));
    QCOMPARE(m_desktop->messages.size(), 1);
    QVERIFY(m_desktop->messages[0].text.contains(u"XTEST"_s));
    QVERIFY(!f.setFieldKeys(true));
    QCOMPARE(m_desktop->messages.size(), 2);
    QVERIFY(m_keyboard->grabbed.isEmpty());
    // The options that need no keystrokes are there all the same.
    f.setCopyDecoded(true);
    QCOMPARE(f.clickForm(false), FieldForm::Decoded);
}

void TestFormFiller::eachOptionChangeIsSaved_data()
{
    QTest::addColumn<int>("option");
    QTest::newRow("Paste on Click") << 0;
    QTest::newRow("Tab after Paste") << 1;
    QTest::newRow("Copy Decoded") << 2;
    QTest::newRow("Next-Field Keys") << 3;
}

void TestFormFiller::eachOptionChangeIsSaved()
{
    QFETCH(int, option);
    FormFiller &f = filler();
    const auto set = [&f, option](bool on) {
        switch (option) {
        case 0:
            f.setPasteOnClick(on);
            break;
        case 1:
            f.setTabAfterPaste(on);
            break;
        case 2:
            f.setCopyDecoded(on);
            break;
        default:
            f.setFieldKeys(on);
            break;
        }
    };
    const auto value = [&f, option] {
        const FillSettings &s = f.settings();
        return std::array{s.pasteOnClick, s.tabAfterPaste, s.copyDecoded,
                          s.fieldKeys}[size_t(option)];
    };
    // The saver writes once the state settles after a change: each change must say so.
    QSignalSpy changed(&f, &FormFiller::settingsChanged);
    set(true);
    QVERIFY(value());
    QCOMPARE(changed.count(), 1);
    // What types gets the keyboard ready (a desktop's portal may ask the user) when the
    // user turns it on, once.
    const int prepares = option == 0 || option == 3 ? 1 : 0;
    QCOMPARE(m_keyboard->prepared, prepares);
    set(true); // no change, nothing to save
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_keyboard->prepared, prepares);
    set(false);
    QVERIFY(!value());
    QCOMPARE(changed.count(), 2);
}

void TestFormFiller::writtenPasteKeyInAnyCaseOffersThePrimary()
{
    // A [Paste Keys] line as a user may write it.
    m_keyboard->focus = {FocusedWindow::Kind::Other, u"sakura"_s, u"Sakura"_s};
    FillSettings settings;
    settings.pasteOnClick = true;
    settings.pasteKeys = {{u"Sakura"_s, u"shift+ins"_s}};
    FormFiller &f = filler(settings);
    m_pad->GrabField(Ver, *m_clipboard);
    f.fieldCopied(Ver, FieldForm::AsWritten);
    QCOMPARE(m_keyboard->sent, QStringList{u"Shift+Ins"_s});
    QCOMPARE(m_clipboard->selection, std::optional<QString>(u"2.5"_s));
}

void TestFormFiller::takenKeyGivesOneMessageAndTheOthersWork()
{
    m_keyboard->takenByOthers = {u"Ctrl+Alt+N"_s, u"Ctrl+Alt+R"_s};
    FillSettings settings;
    settings.orders = {{u"A"_s, {Title, Ver}}};
    settings.activeOrder = u"A"_s;
    FormFiller &f = filler(settings);
    QVERIFY(f.setFieldKeys(true));
    QCOMPARE(m_desktop->messages.size(), 1);
    const QString text = m_desktop->messages[0].text;
    QVERIFY2(text.contains(u"Ctrl+Alt+N"_s) && text.contains(u"Ctrl+Alt+R"_s), qPrintable(text));
    QVERIFY2(!text.contains(u"Ctrl+Alt+B"_s), qPrintable(text));
    QCOMPARE(m_keyboard->grabbed, QSet<QString>{u"Ctrl+Alt+B"_s});
    // The key that is ours works, and the buttons too.
    m_keyboard->grabbed.insert(u"Ctrl+Alt+N"_s); // the other program's key reaches nobody
    m_keyboard->press(u"Ctrl+Alt+N"_s);
    QCOMPARE(f.run().position(), 0);
    f.setPasteOnClick(true);
    m_pad->GrabField(Title, *m_clipboard);
    f.fieldCopied(Title, FieldForm::AsWritten);
    QCOMPARE(m_keyboard->sent, QStringList{u"Ctrl+V"_s});
    QCOMPARE(f.run().position(), 1);
    QVERIFY(m_keyboard->press(u"Ctrl+Alt+B"_s));
    QCOMPARE(f.run().position(), 0);
}

void TestFormFiller::badKeyTextIsNamed()
{
    FillSettings settings;
    settings.nextFieldKey = u"Ctrl+Alt+Nope"_s;
    settings.backKey = QString(); // no back key: nothing to say
    FormFiller &f = filler(settings);
    QVERIFY(f.setFieldKeys(true));
    QCOMPARE(m_desktop->messages.size(), 1);
    QVERIFY(m_desktop->messages[0].text.contains(u"\"Ctrl+Alt+Nope\" (the next-field key)"_s));
    QCOMPARE(m_keyboard->grabbed, QSet<QString>{u"Ctrl+Alt+R"_s});
}

void TestFormFiller::recordedOrderWithSkipIsReplayedByTheKey()
{
    FormFiller &f = filler();
    f.setFieldKeys(true);
    QSignalSpy changed(&f, &FormFiller::settingsChanged);
    QSignalSpy recording(&f, &FormFiller::recordingChanged);
    f.startRecording();
    QVERIFY(f.isRecording());
    QCOMPARE(recording.last().at(0).value<std::optional<int>>(), std::optional<int>(0));
    for (const int button : {Title, Ver}) {
        m_pad->GrabField(button, *m_clipboard);
        f.fieldCopied(button, FieldForm::AsWritten);
    }
    f.nameClicked(); // a skip step
    m_pad->GrabField(Auth, *m_clipboard);
    f.fieldCopied(Auth, FieldForm::AsWritten);
    QCOMPARE(f.recordedSteps(), (QList<int>{Title, Ver, FillOrder::Skip, Auth}));
    QCOMPARE(recording.last().at(0).value<std::optional<int>>(), std::optional<int>(4));
    QVERIFY(m_keyboard->sent.isEmpty()); // recording alone pastes nothing
    f.stopRecording();
    QVERIFY(!f.isRecording());
    QCOMPARE(m_asked.size(), 1);
    QVERIFY(changed.count() > 0);
    QVERIFY(f.settings().order(u"Example Site"_s));
    QCOMPARE(f.settings().activeOrder, u"Example Site"_s);
    QCOMPARE(f.run().markedButton(), std::optional<int>(Title));

    // Replayed with the key alone: each press pastes the next field, then Tab. The mark
    // shows what comes next, the name label for the skip; the bar hears of the end.
    QList<std::optional<int>> marksSeen;
    connect(&f, &FormFiller::markChanged, this,
            [&marksSeen](std::optional<int> button) { marksSeen << button; });
    QSignalSpy ended(&f, &FormFiller::orderEnded);
    QStringList clipboards;
    for (int i = 0; i < 4; ++i) {
        QVERIFY(m_keyboard->press(u"Ctrl+Alt+N"_s));
        clipboards << m_clipboard->content.value_or(u"(none)"_s);
    }
    QCOMPARE(m_keyboard->sent, (QStringList{u"Ctrl+V"_s, u"Tab"_s, u"Ctrl+V"_s, u"Tab"_s, u"Tab"_s,
                                            u"Ctrl+V"_s, u"Tab"_s}));
    QCOMPARE(marksSeen, (QList<std::optional<int>>{Ver, FillOrder::Skip, Auth, std::nullopt}));
    QCOMPARE(ended.count(), 1);
    // The key pastes the decoded text, as a form needs it.
    QCOMPARE(clipboards, (QStringList{u"Quillet Über"_s, u"2.5"_s, u"2.5"_s, u"Smith & Sons"_s}));
    QVERIFY(f.run().hasEnded());
    QCOMPARE(f.run().markedButton(), std::nullopt);
    // After the last step the key does nothing.
    m_keyboard->press(u"Ctrl+Alt+N"_s);
    QCOMPARE(m_keyboard->sent.size(), 7);
    QCOMPARE(ended.count(), 2); // and says so again
}

void TestFormFiller::cancelledOrEmptyRecordingSavesNothing()
{
    FormFiller &f = filler();
    f.startRecording();
    f.stopRecording(); // no step: not even asked
    QVERIFY(m_asked.isEmpty());
    f.startRecording();
    f.fieldCopied(Title, FieldForm::AsWritten);
    m_answer.reset(); // cancelled
    f.stopRecording();
    // The first order's suggested name counts from one.
    QCOMPARE(m_asked, QStringList{u"Site 1"_s});
    QVERIFY(f.settings().orders.isEmpty());
    f.startRecording();
    f.fieldCopied(Title, FieldForm::AsWritten);
    m_answer = u"  [; \n "_s; // nothing storable is left of it
    f.stopRecording();
    QVERIFY(f.settings().orders.isEmpty());
    m_answer = u"a=b"_s;
    f.startRecording();
    f.fieldCopied(Title, FieldForm::AsWritten);
    f.stopRecording();
    QVERIFY(f.settings().order(u"a-b"_s));
}

void TestFormFiller::backAndRestartKeys()
{
    FillSettings settings;
    settings.orders = {{u"A"_s, {Title, Ver, At}}};
    settings.activeOrder = u"A"_s;
    FormFiller &f = filler(settings);
    f.setFieldKeys(true);
    m_keyboard->press(u"Ctrl+Alt+N"_s);
    m_keyboard->press(u"Ctrl+Alt+N"_s);
    QCOMPARE(f.run().markedButton(), std::optional<int>(At));
    m_keyboard->press(u"Ctrl+Alt+B"_s);
    QCOMPARE(f.run().markedButton(), std::optional<int>(Ver));
    m_keyboard->press(u"Ctrl+Alt+N"_s);
    QCOMPARE(m_clipboard->content, std::optional<QString>(u"2.5"_s));
    m_keyboard->press(u"Ctrl+Alt+R"_s);
    QCOMPARE(f.run().markedButton(), std::optional<int>(Title));
    m_keyboard->press(u"Ctrl+Alt+N"_s);
    QCOMPARE(m_clipboard->content, std::optional<QString>(u"Quillet Über"_s));
    // Turned off, the keys go back to the other programs.
    f.setFieldKeys(false);
    QVERIFY(m_keyboard->grabbed.isEmpty());
    QVERIFY(!m_keyboard->press(u"Ctrl+Alt+N"_s));
    // On again: all three are taken back, and the key pastes.
    f.setFieldKeys(true);
    QCOMPARE(m_keyboard->grabbed,
             (QSet<QString>{u"Ctrl+Alt+N"_s, u"Ctrl+Alt+B"_s, u"Ctrl+Alt+R"_s}));
    m_keyboard->sent.clear();
    QVERIFY(m_keyboard->press(u"Ctrl+Alt+N"_s));
    QCOMPARE(m_keyboard->sent, (QStringList{u"Ctrl+V"_s, u"Tab"_s}));
    QCOMPARE(m_clipboard->content, std::optional<QString>(u"2.5"_s));
}

void TestFormFiller::keyWalksTheBarWithoutAnOrder()
{
    FillSettings settings;
    settings.copyDecoded = true;
    FormFiller &f = filler(settings);
    f.setFieldKeys(true);
    QSignalSpy marks(&f, &FormFiller::markChanged);
    QCOMPARE(f.run().markedButton(), std::nullopt);
    m_keyboard->press(u"Ctrl+Alt+N"_s);
    // The decoded form, as a form needs it.
    QCOMPARE(m_clipboard->content, std::optional<QString>(u"Smith & Sons"_s));
    m_keyboard->press(u"Ctrl+Alt+N"_s);
    QCOMPARE(m_clipboard->content, std::optional<QString>(u"kq@example.org"_s));
    QCOMPARE(m_keyboard->sent, (QStringList{u"Ctrl+V"_s, u"Tab"_s, u"Ctrl+V"_s, u"Tab"_s}));
    QVERIFY(!marks.isEmpty());
    QCOMPARE(marks.last().at(0).value<std::optional<int>>(), std::optional<int>(2));
}

void TestFormFiller::keyDoesNothingWithoutAFormOrAFile()
{
    FormFiller &f = filler();
    f.setFieldKeys(true);
    m_keyboard->focus = {FocusedWindow::Kind::Own, QString(), QString()};
    m_keyboard->press(u"Ctrl+Alt+N"_s);
    m_keyboard->focus = {FocusedWindow::Kind::None, QString(), QString()};
    m_keyboard->press(u"Ctrl+Alt+N"_s);
    QVERIFY(m_keyboard->sent.isEmpty());
    QCOMPARE(f.run().position(), 0);
    QVERIFY(!m_clipboard->content);

    // Before any PAD file is loaded, too.
    m_keyboard->focus = {FocusedWindow::Kind::Other, u"form"_s, u"Form"_s};
    FormFiller fresh(*m_keyboard, *m_clipboard, *m_desktop, *m_pad,
                     [](const QString &) { return std::nullopt; });
    fresh.begin({});
    fresh.setFieldKeys(true);
    fresh.nextField();
    QVERIFY(m_keyboard->sent.isEmpty());
}

void TestFormFiller::loadingAFileStartsTheOrderAgain()
{
    FillSettings settings;
    settings.orders = {{u"A"_s, {Title, Ver}}};
    settings.activeOrder = u"A"_s;
    FormFiller &f = filler(settings);
    f.nextField();
    QCOMPARE(f.run().position(), 1);
    // The same file again (chosen again, dropped again) keeps the step.
    f.padLoaded(u"/pads/a.xml"_s);
    QCOMPARE(f.run().position(), 1);
    f.padLoaded(u"/pads/b.xml"_s);
    QCOMPARE(f.run().position(), 0);
    f.nextField();
    f.chooseOrder(u"a"_s); // chosen again, in any case
    QCOMPARE(f.run().position(), 0);
    QCOMPARE(f.settings().activeOrder, u"A"_s);
}

void TestFormFiller::deletingTheActiveOrder()
{
    FillSettings settings;
    settings.orders = {{u"A"_s, {Title}}, {u"B"_s, {Ver}}};
    settings.activeOrder = u"A"_s;
    FormFiller &f = filler(settings);
    QSignalSpy marks(&f, &FormFiller::markChanged);
    f.deleteOrder(u"A"_s);
    QVERIFY(!f.run().activeOrder());
    QVERIFY(f.settings().activeOrder.isEmpty());
    QCOMPARE(f.settings().orders.size(), 1);
    QCOMPARE(marks.last().at(0).value<std::optional<int>>(), std::nullopt);
    f.chooseOrder(u"B"_s);
    f.chooseOrder(QString()); // no order
    QVERIFY(!f.run().activeOrder());
}

void TestFormFiller::savedSettingsComeBack()
{
    FormFiller &f = filler();
    f.setPasteOnClick(true);
    f.setTabAfterPaste(true);
    f.setCopyDecoded(true);
    f.setFieldKeys(true);
    const QList<ProfileValue> rows = f.settings().rows();
    QStringList keys;
    for (const ProfileValue &v : rows)
        keys << QString::fromUtf8(v.section + '/' + v.key + '=' + v.value);
    QCOMPARE(keys, (QStringList{u"Fill/PasteOnClick=True"_s, u"Fill/TabAfterPaste=True"_s,
                                u"Fill/CopyDecoded=True"_s, u"Fill/FieldKeys=True"_s}));
}

void TestFormFiller::storedKeysAreGrabbedOnceAsked()
{
    m_keyboard->takenByOthers = {u"Ctrl+Alt+N"_s};
    FormFiller f(*m_keyboard, *m_clipboard, *m_desktop, *m_pad,
                 [](const QString &) { return std::nullopt; });
    FillSettings stored;
    stored.fieldKeys = true;
    f.begin(stored);
    // Nothing is grabbed, and no message shown, before the bar is there to show it over.
    QVERIFY(m_keyboard->grabbed.isEmpty());
    QVERIFY(m_desktop->messages.isEmpty());
    f.grabStoredKeys();
    QCOMPARE(m_keyboard->grabbed, (QSet<QString>{u"Ctrl+Alt+B"_s, u"Ctrl+Alt+R"_s}));
    QCOMPARE(m_desktop->messages.size(), 1);
    f.grabStoredKeys(); // once only
    QCOMPARE(m_desktop->messages.size(), 1);
}

// The paste goes out only once the user has let go of every modifier, only into the window
// that had the focus, and the Tab only once the paste has been taken.
void TestFormFiller::typingWaitsForTheUser_data()
{
    QTest::addColumn<int>("heldFor");       // the questions the user holds a modifier for
    QTest::addColumn<bool>("heldForGood");  // past the bound
    QTest::addColumn<quint32>("focusThen"); // the window that has the focus when it types
    QTest::addColumn<bool>("takes");        // the form asks for the text
    QTest::addColumn<QStringList>("sent");

    const quint32 same = 0x400001, other = 0x600002;
    QTest::newRow("nothing held: at once")
        << 0 << false << same << true << QStringList{u"Ctrl+V"_s, u"Tab"_s};
    QTest::newRow("modifiers let go soon")
        << 5 << false << same << true << QStringList{u"Ctrl+V"_s, u"Tab"_s};
    QTest::newRow("a modifier held past the bound: nothing")
        << 0 << true << same << true << QStringList();
    QTest::newRow("the focus moved meanwhile: nothing")
        << 5 << false << other << true << QStringList();
    QTest::newRow("a paste never taken: Tab after the bound")
        << 0 << false << same << false << QStringList{u"Ctrl+V"_s, u"Tab"_s};
}

void TestFormFiller::typingWaitsForTheUser()
{
    QFETCH(int, heldFor);
    QFETCH(bool, heldForGood);
    QFETCH(quint32, focusThen);
    QFETCH(bool, takes);
    QFETCH(QStringList, sent);

    FillSettings settings;
    settings.pasteOnClick = true;
    settings.tabAfterPaste = true;
    FormFiller &f = filler(settings);
    if (!takes)
        m_keyboard->onSend = nullptr;
    m_keyboard->heldFor = heldFor;
    m_keyboard->held = heldForGood;
    const bool waits = heldFor > 0 || heldForGood;
    m_pad->GrabField(Title, *m_clipboard, FieldForm::Decoded);
    f.fieldCopied(Title, FieldForm::Decoded);
    if (waits)
        QVERIFY(m_keyboard->sent.isEmpty()); // nothing while a modifier is down
    m_keyboard->focus.id = focusThen;
    if (!takes) {
        QTRY_COMPARE(m_keyboard->sent, QStringList{u"Ctrl+V"_s});
        // The Tab waits for the paste, for a while.
        QTest::qWait(Typist::PasteWaitMs / 5);
        QCOMPARE(m_keyboard->sent, QStringList{u"Ctrl+V"_s});
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_keyboard->sent, sent, 5000);
    if (sent.isEmpty()) {
        // Given up for good: nothing comes later either, and the next paste works again.
        QTest::qWait(Typist::ModifierWaitMs + 100);
        QVERIFY(m_keyboard->sent.isEmpty());
        m_keyboard->held = false;
        m_keyboard->focus.id = focusThen;
        f.fieldCopied(Ver, FieldForm::Decoded);
        QTRY_COMPARE(m_keyboard->sent, (QStringList{u"Ctrl+V"_s, u"Tab"_s}));
    }
}

void TestFormFiller::stepThatTypedNothingIsStillToBeFilled()
{
    FillSettings settings;
    settings.orders = {{u"A"_s, {Title, Ver}}};
    settings.activeOrder = u"A"_s;
    FormFiller &f = filler(settings);
    f.setFieldKeys(true);
    m_keyboard->held = true; // the user never lets go of Ctrl and Alt
    QVERIFY(m_keyboard->press(u"Ctrl+Alt+N"_s));
    QCOMPARE(f.run().position(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.run().position(), 0, 5000);
    QCOMPARE(f.run().markedButton(), std::optional<int>(Title));
    QVERIFY(m_keyboard->sent.isEmpty());
    m_keyboard->held = false;
    QVERIFY(m_keyboard->press(u"Ctrl+Alt+N"_s));
    QCOMPARE(m_keyboard->sent, (QStringList{u"Ctrl+V"_s, u"Tab"_s}));
    QCOMPARE(f.run().markedButton(), std::optional<int>(Ver));
}

// A clipboard that hands its text over on a thread of its own (Wayland's data-control): the
// paste keystroke waits until the text is with the desktop, else the program would paste
// the text before it; a desktop that never says so holds it up for a moment only.
void TestFormFiller::pasteWaitsUntilTheTextHasReachedTheDesktop()
{
    FillSettings settings;
    settings.pasteOnClick = true;
    FormFiller &f = filler(settings);
    QStringList pasted;
    m_keyboard->onSend = [this, &pasted](const QString &keys) {
        pasted << keys + u':' + m_clipboard->content.value_or(QString());
        m_clipboard->take();
    };
    m_clipboard->pending = true;
    m_pad->GrabField(Ver, *m_clipboard);
    f.fieldCopied(Ver, FieldForm::AsWritten);
    QCoreApplication::processEvents();
    QVERIFY(pasted.isEmpty());
    m_clipboard->offer();
    QCOMPARE(pasted, QStringList{u"Ctrl+V:2.5"_s});

    // Never said: the paste goes out after the bound, once.
    m_clipboard->pending = true;
    m_pad->GrabField(Title, *m_clipboard);
    f.fieldCopied(Title, FieldForm::AsWritten);
    QVERIFY(pasted.size() == 1);
    QTRY_COMPARE(pasted.size(), 2);
    QCOMPARE(pasted.last(), u"Ctrl+V:"_s + m_pad->fieldText(Title, FieldForm::AsWritten));
}

void TestFormFiller::queuedPastesEachPasteTheirOwnText()
{
    FormFiller &f = filler();
    f.setFieldKeys(true);
    m_keyboard->heldFor = 3; // the Ctrl and Alt of the key are let go a moment later
    QStringList pasted;
    m_keyboard->onSend = [this, &pasted](const QString &keys) {
        if (keys == u"Ctrl+V"_s) {
            pasted << m_clipboard->content.value_or(QString());
            m_clipboard->take();
        }
    };
    QVERIFY(m_keyboard->press(u"Ctrl+Alt+N"_s));
    QVERIFY(m_keyboard->press(u"Ctrl+Alt+N"_s)); // before the first went out
    QTRY_COMPARE(pasted, (QStringList{u"Smith & Sons"_s, u"kq@example.org"_s}));
    QCOMPARE(m_keyboard->sent, (QStringList{u"Ctrl+V"_s, u"Tab"_s, u"Ctrl+V"_s, u"Tab"_s}));
}

void TestFormFiller::replaceText_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("off") << false << u"Form"_s << QStringList{u"Ctrl+V"_s};
    QTest::newRow("on: select, then paste") << true << u"Form"_s << QStringList{u"Ctrl+A Ctrl+V"_s};
    QTest::newRow("on, in xterm: never Ctrl+A")
        << true << u"XTerm"_s << QStringList{u"Shift+Ins"_s};
    QTest::newRow("on, in GNOME Terminal: never Ctrl+A")
        << true << u"Gnome-terminal"_s << QStringList{u"Ctrl+Shift+V"_s};
}

void TestFormFiller::replaceText()
{
    QFETCH(bool, replace);
    QFETCH(QString, windowClass);
    QFETCH(QStringList, sent);
    m_keyboard->focus.instanceName = windowClass.toLower();
    m_keyboard->focus.className = windowClass;
    FillSettings settings;
    settings.pasteOnClick = true;
    FormFiller &f = filler(settings);
    QSignalSpy changed(&f, &FormFiller::settingsChanged);
    f.setReplaceText(replace);
    QCOMPARE(changed.count(), replace ? 1 : 0);
    f.fieldCopied(Ver, FieldForm::Decoded);
    QCOMPARE(m_keyboard->sent, sent);
}

void TestFormFiller::keysAreOnOnlyWhileOneIsGrabbed()
{
    m_keyboard->takenByOthers = {u"Ctrl+Alt+N"_s, u"Ctrl+Alt+B"_s, u"Ctrl+Alt+R"_s};
    FormFiller &f = filler();
    QSignalSpy changed(&f, &FormFiller::settingsChanged);
    QVERIFY(!f.setFieldKeys(true));
    QVERIFY(!f.settings().fieldKeys);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_desktop->messages.size(), 1);

    // Stored as on, but no key can be had at start: off, and saved off, so that the message
    // does not come back at every start.
    FillSettings stored;
    stored.fieldKeys = true;
    FormFiller again(*m_keyboard, *m_clipboard, *m_desktop, *m_pad,
                     [](const QString &) { return std::nullopt; });
    again.begin(stored);
    QSignalSpy changedAgain(&again, &FormFiller::settingsChanged);
    again.grabStoredKeys();
    QVERIFY(!again.settings().fieldKeys);
    QCOMPARE(changedAgain.count(), 1);
    QCOMPARE(m_desktop->messages.size(), 2);
}

void TestFormFiller::keysSetTwiceAndBadPasteKeysAreNamed()
{
    FillSettings settings;
    settings.backKey = u"ctrl+alt+n"_s; // the next-field key again, in other letters
    settings.pasteKeys = {{u"Sakura"_s, u"Ctrl+Nope"_s}, {u"Kitty"_s, u"Ctrl+Shift+V"_s}};
    FormFiller &f = filler(settings);
    QVERIFY(f.setFieldKeys(true));
    QCOMPARE(m_desktop->messages.size(), 1);
    const QString text = m_desktop->messages[0].text;
    QVERIFY2(text.contains(u"Ctrl+Alt+N (the back key) is already the next-field key"_s),
             qPrintable(text));
    QVERIFY2(text.contains(u"\"Sakura=Ctrl+Nope\" in [Paste Keys] is not a key"_s),
             qPrintable(text));
    QVERIFY2(!text.contains(u"Kitty"_s), qPrintable(text));
    QCOMPARE(m_keyboard->grabbed, (QSet<QString>{u"Ctrl+Alt+N"_s, u"Ctrl+Alt+R"_s}));
    // The next-field key is the next-field key, not the back key.
    QVERIFY(m_keyboard->press(u"Ctrl+Alt+N"_s));
    QCOMPARE(f.run().position(), 1);
}

QTEST_MAIN(TestFormFiller)
#include "tst_formfiller.moc"
