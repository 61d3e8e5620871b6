// SPDX-License-Identifier: MIT
#include "bars/frmlocalpads.h"

#include "bars/dropdownlist.h"
#include "bars/grabbutton.h"
#include "bars/fillmenu.h"
#include "pad/lengthlimit.h"
#include "pad/padchecks.h"
#include "rules/placement.h"
#include "pad/localpads.h"
#include "platform/appinfo.h"
#include "platform/twips.h"
#include "platform/x11/windowhints.h"
#include "resources/icons.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStandardItemModel>

#include <utility>

namespace {

constexpr double GrabLeft = 2055;
constexpr double GrabWidth = 405;
constexpr double LineRight = 11370;

// Background of grab button index, by group.
QColor grabColour(int index)
{
    if (index <= 2)
        return QColor(198, 224, 242); // Auth, @, Site
    if (index <= 5)
        return QColor(248, 225, 249); // Title, Ver, Date
    if (index <= 11)
        return QColor(244, 247, 225); // 45 .. 2000, Key
    if (index <= 17)
        return QColor(223, 221, 251); // Hme .. Sec
    if (index <= 20)
        return QColor(255, 233, 217); // B, KB, MB
    return QColor(201, 254, 231);     // Req, OS
}

void setBackground(QWidget *widget, const QColor &colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colour);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

// Places a control that lies inside another control (not on the bar's client area).
void placeInside(QWidget *child, double left, double top, double width, double height)
{
    child->setGeometry(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width),
                       Twips::toPixels(height));
}

QString fieldName(int index)
{
    if (index == GrabDateIndex)
        return QStringLiteral("Program_Release_Month/Day/Year");
    return QString::fromLatin1(GrabTable[static_cast<size_t>(index)].field);
}

QString characters(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 character") : QStringLiteral("%1 characters").arg(n);
}

} // namespace

FrmLocalPADs::FrmLocalPADs(Clipboard &clipboard, PadFields &pad, LocalPads &localPads,
                           QWidget *parent)
    : BarWindow(ClientWidth, ClientHeight, background(), parent), m_clipboard(clipboard),
      m_pad(pad), m_localPads(localPads), m_pressedCursor(starPixmap())
{
    setObjectName(QStringLiteral("frmLocalPADs"));
    setWindowTitle(AppInfo::Title);
    setAccessibleName(QStringLiteral("PAD bar"));
    // Qt shows tooltips only in the active window, and the window manager never makes a
    // bar active: without this the buttons' tooltips would never show.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // PAD files dragged from a file manager; whether a drag is taken is decided per drag.
    setAcceptDrops(true);
    m_addDropped.setSingleShot(true);
    m_addDropped.setInterval(0);
    connect(&m_addDropped, &QTimer::timeout, this, &FrmLocalPADs::addDroppedPads);
    createControls();
    createMenu();
    // Moves without a button held reach the bar too, so that a docked clipboard text bar
    // follows the PAD bar as soon as the mouse passes over it.
    setMouseTracking(true);
    makeBarWindow(this);
    SetTopMost(this, true);
}

void FrmLocalPADs::createControls()
{
    // Created first so that the mask lies above it.
    m_cmbLocalPADs = new DropDownList(this);
    m_cmbLocalPADs->setObjectName(QStringLiteral("cmbLocalPADs"));
    {
        QPalette pal = m_cmbLocalPADs->palette();
        for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
            pal.setColor(role, background());
        pal.setColor(QPalette::Text, pal.color(QPalette::ButtonText));
        m_cmbLocalPADs->setPalette(pal);
    }
    // A press on the list, of any button, is the list's own: it never drags the bar or
    // opens the menu.
    m_cmbLocalPADs->setAttribute(Qt::WA_NoMousePropagation);
    m_cmbLocalPADs->setFocusPolicy(Qt::NoFocus);
    m_cmbLocalPADs->setAccessibleName(QStringLiteral("PAD files"));
    placeControl(m_cmbLocalPADs, 0, -45, 2040, 315);
    connect(m_cmbLocalPADs, &DropDownList::aboutToDropDown, this, &FrmLocalPADs::LoadLocalPadList);
    connect(m_cmbLocalPADs, &QComboBox::activated, this, &FrmLocalPADs::LoadPad);

    m_picMask = new QWidget(this);
    m_picMask->setObjectName(QStringLiteral("picMask"));
    setBackground(m_picMask, background());
    placeControl(m_picMask, 0, -30, 1755, 285);

    m_lblLocalPADs = new QLabel(m_picMask);
    m_lblLocalPADs->setObjectName(QStringLiteral("lblLocalPADs"));
    // A file name is outside text: it shows as written, never as markup.
    m_lblLocalPADs->setTextFormat(Qt::PlainText);
    setBackground(m_lblLocalPADs, background());
    m_lblLocalPADs->setMouseTracking(true);
    placeInside(m_lblLocalPADs, 45, 30, 1695, 225);
    passMouseEventsOn(m_lblLocalPADs);
    // A click on the name label is a skip step while a fill order is recorded; the label
    // drags the bar all the same.
    connect(this, &BarWindow::labelClicked, this, [this](QWidget *label) {
        if (label == m_lblLocalPADs)
            emit nameClicked();
    });
    showPadName(QString());

    QFont captionFont;
    for (int i = 0; i < GrabCount; ++i) {
        auto *button = new GrabButton(i, this);
        button->setObjectName(QStringLiteral("lblGrab%1").arg(i));
        button->setAccessibleName(button->text() + QStringLiteral(", ") + fieldName(i));
        setBackground(button, grabColour(i));
        button->setEnabled(false);
        button->setPressedCursor(m_pressedCursor);
        placeControl(button, GrabLeft + GrabWidth * i, 0, GrabWidth, ClientHeight);
        // One font for all 23, the largest at which every caption fits its button. It is
        // made from the bars' font, which the buttons would only take on when polished.
        if (i == 0) {
            captionFont =
                GrabButton::captionFont(QApplication::font(this), button->contentsRect().size());
        }
        button->setFont(captionFont);
        connect(button, &GrabButton::grabbed, this, [this, i](FieldForm form) { grab(i, form); });
        m_lblGrab[static_cast<size_t>(i)] = button;
    }

    // The two black lines, 2 pixels wide, drawn over the controls they touch.
    for (double x : {GrabLeft, LineRight}) {
        auto *line = new QWidget(this);
        line->setObjectName(x == GrabLeft ? QStringLiteral("lineLeft")
                                          : QStringLiteral("lineRight"));
        setBackground(line, Qt::black);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        const int left = Twips::toPixels(x) + BorderPixels;
        line->setGeometry(left, BorderPixels, 2, Twips::toPixels(ClientHeight));
        line->raise();
    }
    updateFieldHints();
}

void FrmLocalPADs::createMenu()
{
    m_mnuContextMenu = new QMenu(QStringLiteral("ContextMenu"), this);
    m_mnuContextMenu->setObjectName(QStringLiteral("mnuContextMenu"));
    auto add = [this](const char *name, const QString &caption) {
        QAction *action = m_mnuContextMenu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    // The designed captions; the two that follow the state change as it does.
    m_mnuClipboardState = add("mnuClipboardState", Captions::clipboardState(true));
    m_mnuDefaultStartupPosition =
        add("mnuDefaultStartupPosition", QStringLiteral("Default Startup Position"));
    m_mnuDocked = add("mnuDocked", Captions::docked(false));
    m_mnuContextMenu->addSeparator();
    m_fillMenu = new FillMenu(m_mnuContextMenu, this, m_lblLocalPADs,
                              [this](int index) { return lblGrab(index); });
    connect(m_fillMenu, &FillMenu::fillStatusChanged, this, &FrmLocalPADs::updatePadNameToolTip);
    m_mnuContextMenu->addSeparator();
    m_mnuOpenLocalPADs = add("mnuOpenLocalPADs", QStringLiteral("Open Local PADs Folder"));
    m_mnuDescriptionLanguage = m_mnuContextMenu->addMenu(QStringLiteral("Description Language"));
    m_mnuDescriptionLanguage->setObjectName(QStringLiteral("mnuDescriptionLanguage"));
    m_mnuDescriptionLanguage->menuAction()->setObjectName(QStringLiteral("mnuDescriptionLanguage"));
    fillLanguageMenu();
    m_mnuContextMenu->addSeparator();
    m_mnuSetUpBrowsers = add("mnuSetUpBrowsers", QStringLiteral("Set Up Browsers..."));
    m_mnuHelp = add("mnuHelp", QStringLiteral("Help"));
    m_mnuAbout = add("mnuAbout", QStringLiteral("About"));
    m_mnuContextMenu->addSeparator();
    m_mnuVisitWebsite = add("mnuVisitWebsite", QStringLiteral("Visit Website"));
    m_mnuEmailAuthor = add("mnuEmailAuthor", QStringLiteral("Email Author"));
    m_mnuContextMenu->addSeparator();
    m_mnuExit = add("mnuExit", QStringLiteral("Exit Quillet"));
}

GrabButton *FrmLocalPADs::lblGrab(int index) const
{
    if (index < 0 || index >= GrabCount)
        return nullptr;
    return m_lblGrab[static_cast<size_t>(index)];
}

void FrmLocalPADs::LoadLocalPadList()
{
    const std::optional<QList<FileName>> names = m_localPads.LoadLocalPadList();
    if (!names)
        return; // reported; the list keeps what it had
    m_cmbLocalPADs->clear();
    // Each entry keeps the name as the file system spells it: a name that is not UTF-8
    // opens by those bytes, not by the text shown.
    for (const FileName &name : *names)
        m_cmbLocalPADs->addItem(name.shown, name.native);
    if (names->isEmpty()) {
        // An empty list would leave a new user guessing; the hint cannot be chosen.
        m_cmbLocalPADs->addItem(LocalPads::EmptyListHint);
        if (auto *model = qobject_cast<QStandardItemModel *>(m_cmbLocalPADs->model()))
            model->item(0)->setEnabled(false);
    }
    m_cmbLocalPADs->setCurrentIndex(-1);
}

void FrmLocalPADs::LoadPad(int index)
{
    loadEntry(index, true);
}

bool FrmLocalPADs::reopenPad(const QByteArray &nativeName)
{
    const int index = nativeName.isEmpty() ? -1 : m_cmbLocalPADs->findData(nativeName);
    if (index < 0 || !loadEntry(index, false))
        return false;
    m_cmbLocalPADs->setCurrentIndex(index);
    return true;
}

bool FrmLocalPADs::loadEntry(int index, bool report)
{
    // The hint of an empty list names no file.
    if (index < 0 || index >= m_cmbLocalPADs->count() || !m_cmbLocalPADs->itemData(index).isValid())
        return false;
    const FileName entry{m_cmbLocalPADs->itemData(index).toByteArray(),
                         m_cmbLocalPADs->itemText(index)};
    // The name shows once the text is loaded, so that the bar never names a file whose
    // fields the buttons do not copy; a failed read was reported.
    const bool loaded = report ? m_localPads.LoadPad(entry, m_pad)
                               : m_localPads.readPad(entry, m_pad) == ReadFailure::None;
    if (!loaded)
        return false;
    showPadName(entry.shown);
    m_loadedEntry = entry;
    for (GrabButton *button : m_lblGrab)
        button->setEnabled(true);
    m_lblLocalPADs->setEnabled(true);
    updateFieldHints();
    emit padLoaded(QFile::decodeName(m_localPads.nativeFilePath(entry.native)));
    return true;
}

void FrmLocalPADs::reloadPad()
{
    // Nothing to say when the file cannot be read now (being rewritten, removed): the bar
    // keeps the text it has, which is still that file's, and the next change reads again.
    if (!m_loadedEntry || m_localPads.readPad(*m_loadedEntry, m_pad) != ReadFailure::None)
        return;
    updateFieldHints();
}

void FrmLocalPADs::addPads(const QStringList &paths)
{
    const QStringList added = m_localPads.addPads(paths);
    if (added.isEmpty())
        return;
    LoadLocalPadList();
    const int index = m_cmbLocalPADs->findText(added.first());
    if (index < 0)
        return;
    m_cmbLocalPADs->setCurrentIndex(index);
    LoadPad(index);
}

void FrmLocalPADs::addDroppedPads()
{
    addPads(std::exchange(m_droppedPaths, QStringList()));
}

void FrmLocalPADs::showPadName(const QString &name)
{
    m_lblLocalPADs->setText(name);
    // A label's accessible name would replace its text; this one says both.
    m_lblLocalPADs->setAccessibleName(name.isEmpty() ? QStringLiteral("PAD file: none")
                                                     : QStringLiteral("PAD file: ") + name);
}

void FrmLocalPADs::updatePadNameToolTip()
{
    // The fill order's line first: while filling a form it is the one looked for.
    QString tip = m_fillMenu ? m_fillMenu->fillStatus() : QString();
    if (!m_loadedEntry) {
        m_lblLocalPADs->setToolTip(tip);
        return;
    }
    if (!tip.isEmpty())
        tip += u'\n';
    tip += QStringLiteral("PAD file: ") + m_loadedEntry->shown;
    const QString language = m_pad.languageName();
    tip += u'\n' + (language.isEmpty() ? QStringLiteral("Descriptions: no language block")
                                       : QStringLiteral("Description language: ") + language);
    const qsizetype count = PadChecks::count(m_findings);
    if (count == 0) {
        tip += QStringLiteral("\nNo PAD rule broken");
    } else {
        tip += count == 1 ? QStringLiteral("\n1 PAD rule broken:")
                          : QStringLiteral("\n%1 PAD rules broken:").arg(count);
        for (int i = 0; i < GrabCount; ++i) {
            for (const PadFinding &finding : m_findings[static_cast<size_t>(i)]) {
                tip += QStringLiteral("\n") +
                       QString::fromLatin1(GrabTable[static_cast<size_t>(i)].caption) +
                       QStringLiteral(": ") + finding.text;
            }
        }
    }
    m_lblLocalPADs->setToolTip(tip);
}

void FrmLocalPADs::fillLanguageMenu()
{
    const QStringList languages = m_loadedEntry ? m_pad.languages() : QStringList();
    // Made anew only when it would show something else: most loads are of the same file.
    if (m_languageMenuShows == std::pair(languages, m_pad.languageIndex()) &&
        !m_mnuDescriptionLanguage->actions().isEmpty())
        return;
    m_languageMenuShows = {languages, m_pad.languageIndex()};
    m_mnuDescriptionLanguage->clear();
    qDeleteAll(m_mnuDescriptionLanguage->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly));
    auto *group = new QActionGroup(m_mnuDescriptionLanguage);
    for (int i = 0; i < languages.size(); ++i) {
        QAction *action = m_mnuDescriptionLanguage->addAction(languages[i]);
        action->setCheckable(true);
        action->setChecked(i == m_pad.languageIndex());
        group->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, name = languages[i]] { chooseLanguage(name); });
    }
    m_mnuDescriptionLanguage->setEnabled(languages.size() > 1);
}

void FrmLocalPADs::chooseLanguage(const QString &name)
{
    m_pad.setLanguage(name);
    updateFieldHints();
    emit descriptionLanguageChosen(name);
}

void FrmLocalPADs::setPressedCursor(const QCursor &cursor)
{
    m_pressedCursor = cursor;
    for (GrabButton *button : m_lblGrab)
        button->setPressedCursor(cursor);
}

QString FrmLocalPADs::grabToolTip(int index, qsizetype decodedLength, qsizetype formLength,
                                  const QList<PadFinding> &findings) const
{
    // Counted in characters, not UTF-16 units: one beyond the BMP is one character. Both
    // counts are taken on the file's bytes in place, so that the tooltips of a large file
    // cost no copy of it.
    const qsizetype length = m_pad.fieldLength(index);
    QString tip = fieldName(index) + QStringLiteral(": ") + characters(length);
    if (m_pad.missingInLanguage(index))
        tip += QStringLiteral("\nMissing in ") + m_pad.languageName() +
               QStringLiteral(": copies the empty text");
    if (decodedLength < length || m_pad.holdsCarriageReturn(index))
        tip += QStringLiteral("\nShift+click copies it decoded: ") + characters(decodedLength);
    // A web form's maxlength counts UTF-16 units: an emoji takes two. A CR and LF that
    // decoding keeps (written as references) are one line break to a form.
    if (LengthLimit::limitOf(index) > 0 && formLength != decodedLength) {
        tip += QStringLiteral("\nA web form counts it as %1 ").arg(formLength) +
               (formLength > decodedLength ? QStringLiteral("(an emoji counts twice)")
                                           : QStringLiteral("(a CR and LF count once)"));
    }
    if (const qsizetype over = LengthLimit::over(index, formLength); over > 0) {
        tip += QStringLiteral("\n") + characters(over) +
               QStringLiteral(" over the limit of %1").arg(LengthLimit::limitOf(index));
    }
    for (const PadFinding &finding : findings)
        tip += QStringLiteral("\nPAD rule broken: ") + finding.text;
    return tip;
}

void FrmLocalPADs::updateFieldHints()
{
    // The PAD format's checks, once for all buttons and the name's tooltip.
    m_findings = m_loadedEntry ? PadChecks::check(m_pad) : PadFindings();
    for (int i = 0; i < GrabCount; ++i) {
        GrabButton *button = m_lblGrab[static_cast<size_t>(i)];
        const QList<PadFinding> &findings = m_findings[static_cast<size_t>(i)];
        button->setRuleBroken(!findings.isEmpty());
        if (!m_loadedEntry) {
            button->setToolTip(fieldName(i));
            continue;
        }
        // Each field is found and counted once for both its tooltip and its limit mark.
        const qsizetype decodedLength = m_pad.decodedLength(i);
        const qsizetype formLength =
            LengthLimit::limitOf(i) > 0 ? m_pad.formLength(i) : decodedLength;
        button->setToolTip(grabToolTip(i, decodedLength, formLength, findings));
        if (LengthLimit::limitOf(i) > 0)
            button->setOverLimit(LengthLimit::over(i, formLength) > 0);
    }
    updatePadNameToolTip();
    if (m_mnuDescriptionLanguage)
        fillLanguageMenu();
    // The next-step mark shows the rule mark of the button under it.
    if (m_fillMenu)
        m_fillMenu->refreshMark();
}

void FrmLocalPADs::grab(int index, FieldForm form)
{
    // The button says whether Shift was held (it asks for the decoded form then); which form
    // that gives is the form rule's.
    const bool shift = form == FieldForm::Decoded;
    const FieldForm copied = m_formRule ? m_formRule(shift) : form;
    m_pad.GrabField(index, m_clipboard, copied);
    emit fieldGrabbed(index, copied);
}

void FrmLocalPADs::setFormRule(std::function<FieldForm(bool shift)> rule)
{
    m_formRule = std::move(rule);
}

void FrmLocalPADs::closeEvent(QCloseEvent *event)
{
    // Closing is never refused; what it leads to is the application's.
    event->accept();
    emit closeRequested();
}

void FrmLocalPADs::dragEnterEvent(QDragEnterEvent *event)
{
    // Checked once per drag: the files do not change while the mouse moves over the bar.
    const QMimeData *data = event->mimeData();
    m_dragPaths = data && data->hasUrls() ? m_localPads.droppablePaths(data->urls()) : std::nullopt;
    if (!m_dragPaths) {
        event->ignore(); // the drag source shows that nothing can be dropped here
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FrmLocalPADs::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_dragPaths) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FrmLocalPADs::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dragPaths.reset();
    event->accept();
}

void FrmLocalPADs::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    const std::optional<QStringList> paths =
        data && data->hasUrls() ? m_localPads.droppablePaths(data->urls()) : std::nullopt;
    m_dragPaths.reset();
    if (!paths) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The drag source waits for the answer to the drop: copy (and report a failure in a
    // message box) only once it has it.
    m_droppedPaths += *paths;
    m_addDropped.start();
}
