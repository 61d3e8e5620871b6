#pragma once

#include "bars/barhost.h"
#include "bars/placement.h"
#include "pad/localpads.h"
#include "pad/padfields.h"

#include <QObject>
#include <QPoint>

#include <memory>

class Desktop;
class FrmClipboardText;
class FrmLocalPADs;
class QMenu;
class QSessionManager;
class QSocketNotifier;

// The running program: both bars, the loaded PAD file, the placement state, and the one
// closing path. It is the BarHost of the placement and settings rules over the real
// windows.
class QuilletApp : public QObject, public BarHost
{
    Q_OBJECT

public:
    explicit QuilletApp(Desktop &desktop, QObject *parent = nullptr);
    ~QuilletApp() override;

    // The bars' font: the platform font at 10 px (at 96 DPI, scaled as the twips are), set
    // as the application's default for every bar window, so that each grab button's
    // caption fits.
    static void installBarFont();

    // The start-up, in order: a second copy shows its message and answers false, with no
    // window made and no setting read or written; otherwise the PAD bar is made topmost,
    // its labels get the star cursor (which makes the clipboard text bar), the PAD list is
    // filled, the settings are applied and the PAD bar shows. True when the program is to
    // run.
    bool start();

    // The one closing path, whatever asked for it: writes the settings once, closes both
    // bars and ends the program. Later calls do nothing.
    void closeProgram();
    bool isClosing() const { return m_closing; }

    // SIGTERM, SIGINT and SIGHUP lead to closeProgram() from the event loop instead of
    // ending the process at once. Installed by start(); undone when this object goes.
    void installSignalHandlers();

    FrmLocalPADs *padWindow() const { return m_padBar.get(); }
    FrmClipboardText *clipboardWindow() const { return m_clipBar.get(); }
    BarPlacement &placement() { return m_placement; }
    QString settingsPath() const;

    // BarHost over the real windows.
    TwipsRect padBar() const override;
    TwipsRect clipboardBar() const override;
    void movePadBar(double left, double top) override;
    void moveClipboardBar(double left, double top) override;
    void showPadBar() override;
    bool clipboardBarVisible() const override;
    void setClipboardBarVisible(bool visible) override;
    QString clipboardStateCaption() const override;
    void setClipboardStateCaption(const QString &caption) override;
    QString dockedCaption() const override;
    void setDockedCaption(const QString &caption) override;
    bool dockedEnabled() const override;
    void setDockedEnabled(bool enabled) override;
    QSizeF screenSize() const override;
    QList<QRectF> screens() const override;

protected:
    // Shows the menu at at and returns when it has closed; tests replace it.
    virtual void execContextMenu(QMenu *menu, const QPoint &at);
    // Ends the event loop; tests replace it.
    virtual void endProgram();

private:
    void connectPadBar();
    void connectClipboardBar();
    void padMouseDown(int button, double x, double y);
    void onSignalNotifier();
    void onCommitDataRequest(QSessionManager &manager);

    Desktop &m_desktop;
    PadFields m_pad;
    LocalPads m_localPads;
    BarPlacement m_placement;
    std::unique_ptr<FrmLocalPADs> m_padBar;
    std::unique_ptr<FrmClipboardText> m_clipBar;
    QSocketNotifier *m_signalNotifier = nullptr;
    bool m_closing = false;
};
