// SPDX-License-Identifier: MIT
#include "bars/fillmenu.h"

#include "bars/grabbutton.h"
#include "bars/nextmark.h"
#include "fill/fillorder.h"
#include "fill/formfiller.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>

FillMenu::FillMenu(QMenu *menu, QWidget *bar, QLabel *nameLabel,
                   std::function<GrabButton *(int)> buttonAt)
    : QObject(bar), m_bar(bar), m_nameLabel(nameLabel), m_buttonAt(std::move(buttonAt))
{
    // Each item is added to the end of menu and named after its member, so the order of these
    // calls is the items' order in the menu.
    auto add = [menu](const char *name, const QString &caption) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    // Filling another program's form; every option is off until the user turns it on.
    m_mnuPasteOnClick = add("mnuPasteOnClick", QStringLiteral("Paste on Click"));
    m_mnuTabAfterPaste = add("mnuTabAfterPaste", QStringLiteral("Tab after Paste"));
    m_mnuReplaceText = add("mnuReplaceText", QStringLiteral("Replace Field Text"));
    m_mnuCopyDecoded = add("mnuCopyDecoded", QStringLiteral("Copy Decoded"));
    // The caption starts without a key; showSettings puts the filler's key into it later.
    m_mnuFieldKeys = add("mnuFieldKeys", fieldKeysCaption(QString()));
    // Only these five options are checkable. Record Fill Order stays a plain command whose caption
    // changes instead.
    for (QAction *option : {m_mnuPasteOnClick, m_mnuTabAfterPaste, m_mnuReplaceText,
                            m_mnuCopyDecoded, m_mnuFieldKeys})
        option->setCheckable(true);
    // Which form of a field each action gives, where the menu can say it.
    menu->setToolTipsVisible(true);
    m_mnuPasteOnClick->setToolTip(
        QStringLiteral("A click pastes the field into the form you were typing in, decoded as "
                       "the form needs it (&amp; as &); a Shift+click pastes it as written"));
    m_mnuTabAfterPaste->setToolTip(
        QStringLiteral("After a paste, Tab moves the form on to its next field"));
    m_mnuReplaceText->setToolTip(QStringLiteral(
        "A paste first selects the field's old text, so that it is replaced (not in terminals)"));
    m_mnuCopyDecoded->setToolTip(
        QStringLiteral("Without Paste on Click: a click copies the field decoded, a "
                       "Shift+click as written"));
    m_mnuFieldKeys->setToolTip(
        QStringLiteral("The key pastes the next field of the fill order, decoded, then Tab"));
    m_mnuRecordFillOrder = add("mnuRecordFillOrder", recordCaption(false));
    m_mnuFillOrders = new QMenu(QStringLiteral("Fill Orders"), menu);
    m_mnuFillOrders->setObjectName(QStringLiteral("mnuFillOrders"));
    menu->addMenu(m_mnuFillOrders)->setObjectName(QStringLiteral("mnuFillOrdersItem"));
    // Builds the submenu once with no orders, so before attach it holds only a checked "No Fill
    // Order" (active is empty) and a disabled "Delete Fill Order".
    setFillOrders({}, QString());

    // The sign sits at the right end of the name label, over the file's name.
    m_sign = new QLabel(nameLabel);
    m_sign->setObjectName(QStringLiteral("lblFillSign"));
    m_sign->setTextFormat(Qt::PlainText);
    // Clicks pass through the sign to the name label beneath it, where a click on a skip step is
    // the skip.
    m_sign->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The sign needs its own background for the red Window colour to show behind its text.
    m_sign->setAutoFillBackground(true);
    QPalette palette = m_sign->palette();
    palette.setColor(QPalette::Window, QColor(176, 0, 0));
    palette.setColor(QPalette::WindowText, Qt::white);
    m_sign->setPalette(palette);
    m_sign->hide();
    m_endShown.setSingleShot(true);
    m_endShown.setInterval(EndShownMs);
    // When the end sign's time is up, the last recording state shows again: the sign hides, or it
    // shows the REC count if a recording started in the meantime.
    connect(&m_endShown, &QTimer::timeout, this, [this] { setRecording(m_recording); });
}

// With key "F9" the caption becomes "Next-Field Keys\tF9"; an empty key gives the bare caption.
QString FillMenu::fieldKeysCaption(const QString &key)
{
    // The key shows where menus show shortcuts.
    return key.isEmpty() ? QStringLiteral("Next-Field Keys")
                         : QStringLiteral("Next-Field Keys\t") + key;
}

QString FillMenu::recordCaption(bool recording)
{
    return recording ? QStringLiteral("Stop Recording") : QStringLiteral("Record Fill Order...");
}

void FillMenu::setFillOrders(const QStringList &names, const QString &active)
{
    // The submenu may be filled anew from one of its own items' triggered(): the old items
    // go once that has returned.
    for (QAction *action : m_mnuFillOrders->actions()) {
        // Removing an action does not delete it. Only actions the submenu owns are deleted, and
        // only later, so a triggered() still running keeps its sender.
        m_mnuFillOrders->removeAction(action);
        if (action->parent() == m_mnuFillOrders)
            action->deleteLater();
        // "Delete Fill Order" is an action that carries a submenu, and that submenu goes too.
        if (QMenu *sub = action->menu())
            sub->deleteLater();
    }
    // The new group holds only the actions added below, so at most one of them is checked at a
    // time.
    if (m_fillOrderGroup)
        m_fillOrderGroup->deleteLater();
    auto *group = new QActionGroup(m_mnuFillOrders);
    m_fillOrderGroup = group;
    for (const QString &name : names) {
        QAction *order = m_mnuFillOrders->addAction(name);
        order->setCheckable(true);
        // An order is checked only if its name equals active. If active is not empty and names no
        // listed order, nothing is checked.
        order->setChecked(name == active);
        group->addAction(order);
        // The name is captured by value, so each item reports its own order after names is gone.
        connect(order, &QAction::triggered, this, [this, name] { emit fillOrderChosen(name); });
    }
    // The separator appears only when there are orders to set apart from "No Fill Order".
    if (!names.isEmpty())
        m_mnuFillOrders->addSeparator();
    QAction *none = m_mnuFillOrders->addAction(QStringLiteral("No Fill Order"));
    none->setObjectName(QStringLiteral("mnuNoFillOrder"));
    none->setCheckable(true);
    none->setChecked(active.isEmpty());
    group->addAction(none);
    connect(none, &QAction::triggered, this, [this] { emit fillOrderChosen(QString()); });
    auto *remove = new QMenu(QStringLiteral("Delete Fill Order"), m_mnuFillOrders);
    m_mnuFillOrders->addMenu(remove);
    remove->setObjectName(QStringLiteral("mnuDeleteFillOrder"));
    // With no orders, the delete submenu is still there but disabled.
    remove->setEnabled(!names.isEmpty());
    for (const QString &name : names) {
        connect(remove->addAction(name), &QAction::triggered, this,
                [this, name] { emit fillOrderDeleted(name); });
    }
}

void FillMenu::attach(FormFiller &filler)
{
    m_filler = &filler;
    FormFiller *f = &filler;
    // Choices from the submenu go to the filler. What the filler reports comes back to the mark,
    // the status line, the sign and the items.
    connect(this, &FillMenu::fillOrderChosen, f, &FormFiller::chooseOrder);
    connect(this, &FillMenu::fillOrderDeleted, f, &FormFiller::deleteOrder);
    connect(f, &FormFiller::markChanged, this, &FillMenu::setNextButton);
    connect(f, &FormFiller::statusChanged, this, &FillMenu::setFillStatus);
    connect(f, &FormFiller::recordingChanged, this, &FillMenu::setRecording);
    connect(f, &FormFiller::orderEnded, this, &FillMenu::showOrderEnded);
    connect(f, &FormFiller::settingsChanged, this, &FillMenu::showSettings);
    // An option that cannot be turned on (no keystrokes, no key to be had) unticks again.
    connect(m_mnuPasteOnClick, &QAction::triggered, this, [this, f](bool on) {
        f->setPasteOnClick(on);
        showSettings();
    });
    connect(m_mnuTabAfterPaste, &QAction::triggered, f, &FormFiller::setTabAfterPaste);
    connect(m_mnuReplaceText, &QAction::triggered, f, &FormFiller::setReplaceText);
    connect(m_mnuCopyDecoded, &QAction::triggered, f, &FormFiller::setCopyDecoded);
    connect(m_mnuFieldKeys, &QAction::triggered, this, [this, f](bool on) {
        f->setFieldKeys(on);
        showSettings();
    });
    // One item does both jobs: the filler's current state decides whether to start or stop, and
    // showSettings then renames the item to match.
    connect(m_mnuRecordFillOrder, &QAction::triggered, this, [this, f] {
        if (f->isRecording())
            f->stopRecording();
        else
            f->startRecording();
        showSettings();
    });
}

void FillMenu::showSettings()
{
    // Before attach there is no filler to read, so the items keep what they show.
    if (!m_filler)
        return;
    const FillSettings &s = m_filler->settings();
    m_mnuPasteOnClick->setChecked(s.pasteOnClick);
    m_mnuTabAfterPaste->setChecked(s.tabAfterPaste);
    m_mnuReplaceText->setChecked(s.replaceText);
    m_mnuCopyDecoded->setChecked(s.copyDecoded);
    m_mnuFieldKeys->setChecked(s.fieldKeys);
    m_mnuFieldKeys->setText(fieldKeysCaption(s.nextFieldKey));
    m_mnuRecordFillOrder->setText(recordCaption(m_filler->isRecording()));
    QStringList names;
    for (const FillOrder &order : s.orders)
        names << order.name;
    // The submenu is rebuilt on every call, from the orders' names in the settings' order.
    setFillOrders(names, s.activeOrder);
}

void FillMenu::setNextButton(std::optional<int> index)
{
    m_nextButton = index;
    // The mark is made on first use, as a child of the bar, and kept for later calls.
    if (!m_nextMark)
        m_nextMark = new NextMark(m_bar);
    // A Skip index never reaches buttonAt; it marks the name label instead. nullopt never equals
    // Skip, so it goes on to the line below.
    if (index == FillOrder::Skip) {
        m_nextMark->markOverWidget(m_nameLabel);
        return;
    }
    // For nullopt, markOver gets a null widget.
    m_nextMark->markOver(index ? m_buttonAt(*index) : nullptr);
}

void FillMenu::setFillStatus(const QString &status)
{
    m_fillStatus = status;
    emit fillStatusChanged();
}

void FillMenu::setRecording(std::optional<int> steps)
{
    // The state is kept even while the end sign shows, so the timer's timeout can show it
    // afterwards.
    m_recording = steps;
    if (m_endShown.isActive())
        return; // the end of the order is said first
    if (!steps) {
        m_sign->hide();
        return;
    }
    // With 4 steps, the sign reads "● REC 4".
    showSign(QStringLiteral("\u25CF REC %1").arg(*steps),
             QStringLiteral("Recording a fill order: %1 steps").arg(*steps));
}

void FillMenu::showOrderEnded()
{
    showSign(QStringLiteral("\u2713 Done"), QStringLiteral("The fill order has ended"));
    // start restarts a running timer, so a second end within the time shows the sign for the full
    // EndShownMs again.
    m_endShown.start();
}

void FillMenu::showSign(const QString &text, const QString &accessible)
{
    // The spaces pad the text inside the red background.
    m_sign->setText(QStringLiteral(" ") + text + QStringLiteral(" "));
    m_sign->setAccessibleName(accessible);
    m_sign->adjustSize();
    const int width = std::min(m_sign->width(), m_nameLabel->width());
    // The sign is right-aligned and as tall as the label, and clipped to the label's width. A 40
    // px sign on a 100 px label sits at x 60. An 80 px sign on a 60 px label gets x 0 and width
    // 60.
    m_sign->setGeometry(m_nameLabel->width() - width, 0, width, m_nameLabel->height());
    // Raises the sign above the name label's other children so that they do not cover it.
    m_sign->raise();
    m_sign->show();
}
