// SPDX-License-Identifier: MIT
#include "bars/grabbutton.h"

#include "pad/padfields.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// The grab button as assistive technology sees it: a button, not the static text that a
// label is, with a "press" action that copies the field as a click does.
class GrabButtonAccessible : public QAccessibleWidget
{
public:
    explicit GrabButtonAccessible(GrabButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {}

    QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }

    void doAction(const QString &actionName) override
    {
        auto *button = static_cast<GrabButton *>(widget());
        if (actionName == QAccessibleActionInterface::pressAction() && button->isEnabled())
            emit button->pressedByAssistiveTechnology();
    }
};

QAccessibleInterface *grabButtonAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("GrabButton"))
        return new GrabButtonAccessible(static_cast<GrabButton *>(object));
    return nullptr;
}

// The fewest pixels left free between caption's ink and any edge of an inside of size
// contents, with the caption drawn centred as a label draws it.
int freePixels(const QFont &font, const QString &caption, const QSize &contents)
{
    QImage image(contents, QImage::Format_RGB32);
    const QRgb background = qRgb(255, 255, 255);
    image.fill(background);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, caption);
    }
    const int w = image.width();
    const int h = image.height();
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (line[x] != background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return std::min(w, h); // no ink at all
    return std::min({left, w - 1 - right, top, h - 1 - bottom});
}

} // namespace

GrabButton::GrabButton(int index, QWidget *parent)
    : QLabel(QString::fromLatin1(GrabTable[static_cast<size_t>(index)].caption), parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(grabButtonAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void GrabButton::setOverLimit(bool over)
{
    if (over == m_overLimit)
        return;
    m_overLimit = over;
    QPalette pal = palette();
    // A bar is never the active window (the window manager gives it no focus), so the
    // inactive colours are the ones that show; a greyed caption stays grey.
    const QPalette &normal = parentWidget() ? parentWidget()->palette() : QPalette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText,
                     over ? overLimitColour() : normal.color(group, QPalette::WindowText));
    }
    setPalette(pal);
}

void GrabButton::setRuleBroken(bool broken)
{
    if (broken == m_ruleBroken)
        return;
    m_ruleBroken = broken;
    update();
}

void GrabButton::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!m_ruleBroken)
        return;
    QPainter painter(this);
    QPen pen(ruleMarkColour());
    pen.setWidth(1);
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    const QRect inside = contentsRect();
    painter.drawLine(inside.left() + 1, inside.bottom(), inside.right() - 1, inside.bottom());
}

QFont GrabButton::captionFont(const QFont &base, const QSize &contents)
{
    // Measured as drawn rather than from the font's metrics, which round the ink out to
    // whole pixels and would take a size smaller than needed.
    QFont font = base;
    for (int pixels = QFontInfo(base).pixelSize(); pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        bool fits = true;
        for (const GrabRow &row : GrabTable)
            fits = fits && freePixels(font, QString::fromLatin1(row.caption), contents) >= 1;
        if (fits)
            return font;
    }
    return font;
}
