// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// A bar's whole window, border included, in screen twips.
struct TwipsRect
{
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool operator==(const TwipsRect &) const = default;
};

// What the placement, settings and command rules need of the two bars and the screen.
// The application implements it over the real windows; tests implement it over plain
// rectangles.
class BarHost
{
public:
    virtual ~BarHost() = default;

    virtual TwipsRect padBar() const = 0;
    virtual TwipsRect clipboardBar() const = 0;
    virtual void movePadBar(double left, double top) = 0;
    virtual void moveClipboardBar(double left, double top) = 0;

    virtual void showPadBar() = 0;
    virtual bool clipboardBarVisible() const = 0;
    virtual void setClipboardBarVisible(bool visible) = 0;

    // Captions and availability of the context menu items whose text follows the state.
    virtual void setClipboardStateCaption(const QString &caption) = 0;
    virtual void setDockedCaption(const QString &caption) = 0;
    virtual bool dockedEnabled() const = 0;
    virtual void setDockedEnabled(bool enabled) = 0;

    // The primary screen's size, and every screen's rectangle on the virtual desktop,
    // in twips.
    virtual QSizeF screenSize() const = 0;
    virtual QList<QRectF> screens() const = 0;
};
