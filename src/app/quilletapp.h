// SPDX-License-Identifier: MIT
#pragma once

#include "fill/formfiller.h"
#include "host/actionserver.h"
#include "host/fieldsserver.h"
#include "pad/localpads.h"
#include "pad/padfields.h"
#include "rules/barhost.h"
#include "rules/placement.h"
#include "settings/qtsaverunner.h"
#include "settings/qtsavetimer.h"
#include "settings/settingssaver.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

class Clipboard;
class Desktop;
class FileWatcher;
class FrmClipboardText;
class FrmLocalPADs;
class Keyboard;
class QMenu;
class QSessionManager;
class SignalPipe;

// The previous-instance check, made before anything else of the program exists: a second
// copy shows its message and answers false; nothing has been made, read or written then.
bool isFirstInstance(Desktop &desktop);

// The running program: both bars, the loaded PAD file, the placement state, and the one
// closing path. It is the BarHost of the placement and settings rules over the real
// windows, and wires the windows' events to those rules and to the menu's commands.
class QuilletApp : public QObject, public BarHost
{
    Q_OBJECT

public:
    // Makes both bars, neither shown: the PAD bar, topmost; then the clipboard text bar,
    // whose window icon gives the labels of the PAD bar their pressed cursor. From here on
    // SIGTERM, SIGINT and SIGHUP lead to closeProgram() from the event loop: through
    // termination, the program's pipe made before the previous-instance check, or without
    // one through a pipe of its own. watcher follows the loaded PAD file, which is read
    // anew whenever it changes. keyboard fills other programs' forms; without one no
    // keystrokes can be sent.
    QuilletApp(Desktop &desktop, Clipboard &clipboard, FileWatcher &watcher,
               SignalPipe *termination = nullptr, QObject *parent = nullptr,
               Keyboard *keyboard = nullptr);
    ~QuilletApp() override;

    // The rest of the start-up, in order: the PAD list is filled, the settings are applied,
    // the PAD file loaded at the last closing is loaded again (silently: a file that is
    // gone leaves the bar empty) and the PAD bar shows; from then on the settings are saved once
    // the bars' state has settled after a change. A closing asked for while the folder report was
    // open stops the start-up after the report: nothing is read, written or shown, and isClosing()
    // tells the caller not to run the event loop.
    void start();

    // The one closing path, whatever asked for it: writes the settings once (not before
    // they were read: there is nothing of this run to keep then), closes both bars and
    // ends the program. A later call writes nothing, but asks the event loop to end again,
    // so that no request to end is ever lost.
    void closeProgram();
    bool isClosing() const { return m_closing; }
    // A change of the bars' state waits to be saved.
    bool isSavePending() const { return m_saver.isPending(); }

    FrmLocalPADs *padWindow() const { return m_padBar.get(); }
    FrmClipboardText *clipboardWindow() const { return m_clipBar.get(); }
    BarPlacement &placement() { return m_placement; }
    FormFiller &filler() { return *m_filler; }
    QString settingsPath() const;

    // BarHost over the real windows.
    TwipsRect padBar() const override;
    TwipsRect clipboardBar() const override;
    void movePadBar(double left, double top) override;
    void moveClipboardBar(double left, double top) override;
    void showPadBar() override;
    bool clipboardBarVisible() const override;
    void setClipboardBarVisible(bool visible) override;
    void setClipboardStateCaption(const QString &caption) override;
    void setDockedCaption(const QString &caption) override;
    bool dockedEnabled() const override;
    void setDockedEnabled(bool enabled) override;
    QSizeF screenSize() const override;
    QList<QRectF> screens() const override;

protected:
    // Shows the menu at at and returns when it has closed; tests replace it.
    virtual void execContextMenu(QMenu *menu, const QPoint &at);
    // Ends every running event loop, those of open message boxes and menus included; tests
    // replace it.
    virtual void endProgram();
    // Asks for the name of a recorded fill order; nullopt when the user cancelled. Tests
    // replace it.
    virtual std::optional<QString> askOrderName(const QString &suggestion);

private:
    // A handler that runs a placement rule which changes the bars' state, and then tells
    // the saver.
    std::function<void()> runThenNoteChange(void (BarPlacement::*rule)());
    void connectPadBar();
    void connectClipboardBar();
    void connectFiller();
    void padMouseDown(int button, double x, double y);
    void noteDragging();
    void onCommitDataRequest(QSessionManager &manager);
    // What the browser extension's host is told: the loaded file's fields, from memory.
    QByteArray fieldsAnswer() const;
    // Writes the user's host manifests for the browsers and says how to load the extension.
    void setUpBrowsers();
    static void watchMessages(QtMsgType type, const QMessageLogContext &context,
                              const QString &message);

    Desktop &m_desktop;
    PadFields m_pad;
    LocalPads m_localPads;
    BarPlacement m_placement;
    QtSaveTimer m_saveTimer;
    QtSaveRunner m_saveRunner;
    SettingsSaver m_saver;
    std::unique_ptr<FrmLocalPADs> m_padBar;
    std::unique_ptr<FrmClipboardText> m_clipBar;
    std::unique_ptr<Keyboard> m_noKeyboard; // when none was given
    std::unique_ptr<FormFiller> m_filler;
    QString m_loadedName; // the loaded PAD file's name; empty before the first load
    FieldsServer m_fieldsServer;
    ActionServer m_actionServer;
    bool m_closing = false;
};
