// SPDX-License-Identifier: MIT
#pragma once

#include "bars/barwindow.h"
#include "pad/padchecks.h"
#include "pad/padfields.h"
#include "platform/desktop.h"

#include <QCursor>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

class Clipboard;
class DropDownList;
class FillMenu;
class GrabButton;
class LocalPads;
class QAction;
class QLabel;
class QMenu;

// The PAD bar: the chooser of PAD files from "Local PADs", the name of the loaded file and
// the 23 grab buttons that copy one field each to the clipboard. It also declares the
// context menu, whose commands the application connects.
//
// Mouse events of the bar's surface and of the name label leave through BarWindow's
// signals; a grab button (see GrabButton) and the drop-down list keep theirs, so neither
// drags the bar nor opens the menu.
//
// A click copies a field as written, a Shift+click decoded (see XmlText::decoded). The five
// description buttons show in red when their field, decoded, is longer than the form it is
// meant for. PAD files dropped on the bar from a file manager are added to "Local PADs".
class FrmLocalPADs : public BarWindow
{
    Q_OBJECT

public:
    static constexpr double ClientWidth = 11970;
    static constexpr double ClientHeight = 225;
    static QColor background() { return QColor(234, 217, 255); }

    // The window is made a topmost bar window as it is created; it is not shown.
    FrmLocalPADs(Clipboard &clipboard, PadFields &pad, LocalPads &localPads,
                 QWidget *parent = nullptr);

    // Makes sure of the folder and fills the list anew; the current choice is dropped.
    // After a folder report the list keeps its entries, unless the folder was there and
    // only its listing failed: then the list is left empty. The name label and PadText
    // are not touched.
    void LoadLocalPadList();
    // Loads the entry at index of the list: a successful read replaces PadText, shows
    // the entry's name and enables every label for good. A failed read is reported and
    // changes nothing on the bar: the name, PadText and the buttons stay as they were.
    void LoadPad(int index);
    // Loads the listed file of that name (its bytes) as LoadPad does, but without a word:
    // the file that was loaded when the program last closed. False when it is not listed
    // or cannot be read; the bar stays as it was.
    bool reopenPad(const QByteArray &nativeName);
    // Reads the loaded PAD file anew (it changed on disk); the name stays. Tooltips and
    // limit marks follow the new text. A failed read keeps PadText.
    void reloadPad();
    // Copies the PAD files at paths (local, checked by LocalPads::droppablePaths) into the
    // folder, refills the list and loads the first one copied. Failures are reported.
    void addPads(const QStringList &paths);

    // The cursor that every grab button shows while a mouse button is held on it.
    void setPressedCursor(const QCursor &cursor);
    QCursor pressedCursor() const { return m_pressedCursor; }

    DropDownList *cmbLocalPADs() const { return m_cmbLocalPADs; }
    QWidget *picMask() const { return m_picMask; }
    QLabel *lblLocalPADs() const { return m_lblLocalPADs; }
    GrabButton *lblGrab(int index) const;
    QMenu *mnuContextMenu() const { return m_mnuContextMenu; }

    QAction *mnuClipboardState() const { return m_mnuClipboardState; }
    QAction *mnuDefaultStartupPosition() const { return m_mnuDefaultStartupPosition; }
    QAction *mnuDocked() const { return m_mnuDocked; }
    // The fill items of the menu, the next-step mark and the fill sign.
    FillMenu *fillMenu() const { return m_fillMenu; }
    QAction *mnuOpenLocalPADs() const { return m_mnuOpenLocalPADs; }
    // "Description Language": the loaded file's languages in file order, the one in use
    // checked; disabled with no file or a file of one language.
    QMenu *mnuDescriptionLanguage() const { return m_mnuDescriptionLanguage; }
    // "Set Up Browsers...": the browsers' host manifests for the extension.
    QAction *mnuSetUpBrowsers() const { return m_mnuSetUpBrowsers; }
    QAction *mnuHelp() const { return m_mnuHelp; }
    QAction *mnuAbout() const { return m_mnuAbout; }
    QAction *mnuVisitWebsite() const { return m_mnuVisitWebsite; }
    QAction *mnuEmailAuthor() const { return m_mnuEmailAuthor; }
    QAction *mnuExit() const { return m_mnuExit; }

    // Which form of its field a click on a grab button copies, by whether Shift was held;
    // without a rule a plain click copies as written and a Shift+click decoded.
    void setFormRule(std::function<FieldForm(bool shift)> rule);

signals:
    // Grab button index copied its field, in form.
    void fieldGrabbed(int index, FieldForm form);
    // A click on the name label, without a drag.
    void nameClicked();
    // A PAD file was read into PadText from path, by a choice from the list or a drop.
    void padLoaded(const QString &path);

    // The user chose the description language called name from the menu.
    void descriptionLanguageChosen(const QString &name);

    // The window was asked to close (by the window system or a close() call). The window
    // hides; the application decides what follows.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createControls();
    void createMenu();
    // The grab buttons' tooltips and limit marks. A tooltip names the button's PAD field
    // and, once a file is loaded, says how many characters it would copy; whether a
    // Shift+click copies something else, and how many characters a description is over its
    // limit (decodedLength is the field's length decoded).
    void updateFieldHints();
    // formLength is its length as a web form counts it, findings the PAD rules it breaks.
    QString grabToolTip(int index, qsizetype decodedLength, qsizetype formLength,
                        const QList<PadFinding> &findings) const;
    void showPadName(const QString &name);
    // The name label's tooltip: the fill status (FillMenu::setFillStatus), then the file, the
    // language in use and a sum of the findings.
    void updatePadNameToolTip();
    void fillLanguageMenu();
    void chooseLanguage(const QString &name);
    void addDroppedPads();
    void grab(int index, FieldForm form);
    bool loadEntry(int index, bool report);

    Clipboard &m_clipboard;
    PadFields &m_pad;
    LocalPads &m_localPads;
    std::optional<FileName> m_loadedEntry;           // the file PadText was last read from
    PadFindings m_findings;                          // the PAD rules the loaded text breaks
    std::pair<QStringList, int> m_languageMenuShows; // the languages listed, the one checked
    std::optional<QStringList> m_dragPaths;          // the PAD files of the drag over the bar
    QStringList m_droppedPaths; // dropped, to be added once the drop is answered
    QTimer m_addDropped;        // started by a drop, runs once
    QCursor m_pressedCursor;
    std::function<FieldForm(bool shift)> m_formRule;
    FillMenu *m_fillMenu = nullptr;

    DropDownList *m_cmbLocalPADs = nullptr;
    QWidget *m_picMask = nullptr;
    QLabel *m_lblLocalPADs = nullptr;
    std::array<GrabButton *, GrabCount> m_lblGrab{};
    QMenu *m_mnuContextMenu = nullptr;
    QAction *m_mnuClipboardState = nullptr;
    QAction *m_mnuDefaultStartupPosition = nullptr;
    QAction *m_mnuDocked = nullptr;
    QAction *m_mnuOpenLocalPADs = nullptr;
    QMenu *m_mnuDescriptionLanguage = nullptr;
    QAction *m_mnuSetUpBrowsers = nullptr;
    QAction *m_mnuHelp = nullptr;
    QAction *m_mnuAbout = nullptr;
    QAction *m_mnuVisitWebsite = nullptr;
    QAction *m_mnuEmailAuthor = nullptr;
    QAction *m_mnuExit = nullptr;
};
