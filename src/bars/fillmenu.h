// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class FormFiller;
class GrabButton;
class NextMark;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QWidget;

// The PAD bar's side of filling forms: the fill items of its context menu (the options,
// Record Fill Order, the Fill Orders submenu), the mark on the button whose field comes next
// (or on the name label when the next step is a skip), and the sign on the name label that
// shows a recording under way and the end of an order. It only shows what it is told and
// reports what the user chose; the form filler decides.
class FillMenu : public QObject
{
    Q_OBJECT

public:
    static constexpr int EndShownMs = 3000; // how long "Order done" stays

    // Adds the fill items at the end of menu. The mark and the sign are drawn on bar, over
    // nameLabel and the buttons that buttonAt gives by index.
    FillMenu(QMenu *menu, QWidget *bar, QLabel *nameLabel,
             std::function<GrabButton *(int)> buttonAt);

    // Wires the items to filler and shows what it reports (the mark, the tooltip line, the
    // recording, the end of an order, its settings).
    void attach(FormFiller &filler);
    // The items follow the filler's settings: the options' checks, the key's name, the
    // recording and the orders.
    void showSettings();

    QAction *mnuPasteOnClick() const { return m_mnuPasteOnClick; }
    QAction *mnuTabAfterPaste() const { return m_mnuTabAfterPaste; }
    QAction *mnuReplaceText() const { return m_mnuReplaceText; }
    QAction *mnuCopyDecoded() const { return m_mnuCopyDecoded; }
    QAction *mnuFieldKeys() const { return m_mnuFieldKeys; }
    QAction *mnuRecordFillOrder() const { return m_mnuRecordFillOrder; }
    QMenu *mnuFillOrders() const { return m_mnuFillOrders; }
    // The sign on the name label ("lblFillSign"); hidden when there is nothing to say.
    QLabel *lblFillSign() const { return m_sign; }

    // The caption of the next-field keys' item, naming the key.
    static QString fieldKeysCaption(const QString &key);
    // The caption of the recording item: "Record Fill Order..." or "Stop Recording".
    static QString recordCaption(bool recording);
    // Fills the fill orders' submenu: the orders by name (active checked), "No Fill
    // Order", and "Delete Fill Order" with the orders again.
    void setFillOrders(const QStringList &names, const QString &active);

    // Marks grab button index as the next one of the fill order; FillOrder::Skip marks the
    // name label (a click there is the skip); nullopt marks nothing.
    void setNextButton(std::optional<int> index);
    std::optional<int> nextButton() const { return m_nextButton; }
    // Draws the mark again where it is (the button's rule mark changed).
    void refreshMark() { setNextButton(m_nextButton); }

    // The first line of the name label's tooltip: the active order and its step, or the
    // recording; empty for none.
    void setFillStatus(const QString &status);
    QString fillStatus() const { return m_fillStatus; }
    // A recording with that many steps so far shows on the name label; nullopt: none.
    void setRecording(std::optional<int> steps);
    // The order has ended: the name label says so for a moment.
    void showOrderEnded();

signals:
    // An order was chosen from the submenu (empty: "No Fill Order"), or one to delete.
    void fillOrderChosen(const QString &name);
    void fillOrderDeleted(const QString &name);
    // The tooltip line changed.
    void fillStatusChanged();

private:
    void showSign(const QString &text, const QString &accessible);

    FormFiller *m_filler = nullptr;
    QWidget *m_bar;
    QLabel *m_nameLabel;
    std::function<GrabButton *(int)> m_buttonAt;
    std::optional<int> m_nextButton;
    NextMark *m_nextMark = nullptr;
    QString m_fillStatus;
    std::optional<int> m_recording;
    QLabel *m_sign = nullptr;
    QTimer m_endShown;
    QActionGroup *m_fillOrderGroup = nullptr;

    QAction *m_mnuPasteOnClick = nullptr;
    QAction *m_mnuTabAfterPaste = nullptr;
    QAction *m_mnuReplaceText = nullptr;
    QAction *m_mnuCopyDecoded = nullptr;
    QAction *m_mnuFieldKeys = nullptr;
    QAction *m_mnuRecordFillOrder = nullptr;
    QMenu *m_mnuFillOrders = nullptr;
};
