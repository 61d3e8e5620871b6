// SPDX-License-Identifier: MIT
#pragma once

#include "rules/barhost.h"
#include "rules/placement.h"

#include <QStringList>
#include <QTest>

// Two bars and the screens as plain rectangles in twips, with the sizes of the real
// windows: the PAD bar 12000 x 255, the clipboard text bar 8400 x 255, one screen of
// 19200 x 16200 (1280 x 1080 px). Moves are logged so that tests can check their order.
class FakeBarHost : public BarHost
{
public:
    TwipsRect pad{0, 0, 12000, 255};
    TwipsRect clip{0, 0, 8400, 255};
    QSizeF screen{19200, 16200};
    QList<QRectF> screenRects = QList<QRectF>(1, QRectF(0, 0, 19200, 16200));

    bool padShown = false;
    bool clipVisible = false;
    QString clipStateCaption = Captions::HideClipboardText;
    QString dockCaption = Captions::DockBars;
    bool dockEnabled = true;

    // "pad <left> <top>" or "clip <left> <top>", one entry per move.
    QStringList moves;

    TwipsRect padBar() const override { return pad; }
    TwipsRect clipboardBar() const override { return clip; }
    void movePadBar(double left, double top) override
    {
        pad.left = left;
        pad.top = top;
        moves << QStringLiteral("pad %1 %2").arg(left).arg(top);
    }
    void moveClipboardBar(double left, double top) override
    {
        clip.left = left;
        clip.top = top;
        moves << QStringLiteral("clip %1 %2").arg(left).arg(top);
    }

    void showPadBar() override { padShown = true; }
    bool clipboardBarVisible() const override { return clipVisible; }
    void setClipboardBarVisible(bool visible) override { clipVisible = visible; }

    void setClipboardStateCaption(const QString &caption) override { clipStateCaption = caption; }
    void setDockedCaption(const QString &caption) override { dockCaption = caption; }
    bool dockedEnabled() const override { return dockEnabled; }
    void setDockedEnabled(bool enabled) override { dockEnabled = enabled; }

    QSizeF screenSize() const override { return screen; }
    QList<QRectF> screens() const override { return screenRects; }
};

// Readable failures of QCOMPARE on rectangles.
inline char *toString(const TwipsRect &rect)
{
    return QTest::toString(QStringLiteral("(%1, %2, %3 x %4)")
                               .arg(rect.left)
                               .arg(rect.top)
                               .arg(rect.width)
                               .arg(rect.height));
}
