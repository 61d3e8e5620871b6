// SPDX-License-Identifier: MIT
#include "bars/frmclipboardtext.h"

#include "bars/clipboardlabel.h"
#include "bars/imagebutton.h"
#include "platform/clipboard.h"
#include "platform/twips.h"
#include "platform/x11/windowhints.h"
#include "resources/icons.h"

#include <QEvent>
#include <QTimer>

namespace {
const QColor Background(255, 255, 192);

// picMask takes the mouse where the label does not cover it, and does nothing with it.
class MouseSink : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};
} // namespace

FrmClipboardText::FrmClipboardText(Clipboard &clipboard, QWidget *parent)
    : BarWindow(ClientWidth, ClientHeight, Background, parent), m_clipboard(clipboard)
{
    setObjectName(QStringLiteral("frmClipboardText"));
    setAccessibleName(QStringLiteral("Clipboard text bar"));
    setWindowIcon(starIcon());

    m_picMask = new QWidget(this);
    m_picMask->setObjectName(QStringLiteral("picMask"));
    placeControl(m_picMask, 210, -75, ClipboardView::DefaultViewportWidth, 375);
    m_picMask->installEventFilter(new MouseSink(m_picMask));

    // The label is as wide as the viewport and draws its text at L; see ClipboardLabel.
    m_lblClipboard = new ClipboardLabel(m_picMask);
    m_lblClipboard->setObjectName(QStringLiteral("lblClipboard"));
    m_lblClipboard->setGeometry(0, Twips::toPixels(75), m_picMask->width(), Twips::toPixels(195));
    passMouseEventsOn(m_lblClipboard);

    const auto makeButton = [this](const char *name, const QPixmap &picture, double left) {
        auto *button = new ImageButton(picture, this);
        button->setObjectName(QString::fromLatin1(name));
        placeControl(button, left, 15, 195, 195);
        return button;
    };
    m_imgLeftHome = makeButton("imgLeftHome", leftHomePixmap(), 6915);
    m_imgLeft = makeButton("imgLeft", leftPixmap(), 7130);
    m_imgRight = makeButton("imgRight", rightPixmap(), 7345);
    m_imgRightHome = makeButton("imgRightHome", rightHomePixmap(), 7560);

    connect(m_imgLeft, &ImageButton::mouseDown, this, [this] { m_view.leftDown(); });
    connect(m_imgLeft, &ImageButton::mouseUp, this, [this] { m_view.leftUp(); });
    connect(m_imgRight, &ImageButton::mouseDown, this, [this] { m_view.rightDown(); });
    connect(m_imgRight, &ImageButton::mouseUp, this, [this] { m_view.rightUp(); });
    connect(m_imgLeftHome, &ImageButton::clicked, this, [this] {
        m_view.leftHomeClick();
        showLeft();
    });
    connect(m_imgRightHome, &ImageButton::clicked, this, [this] {
        m_view.rightHomeClick();
        showLeft();
    });

    connect(&m_clipboard, &Clipboard::changed, this, &FrmClipboardText::clipboardChanged);

    m_tmrSampler = new QTimer(this);
    m_tmrSampler->setObjectName(QStringLiteral("tmrSampler"));
    m_tmrSampler->setInterval(SamplerInterval);
    connect(m_tmrSampler, &QTimer::timeout, this, &FrmClipboardText::sampleClipboard);

    m_tmrSlideText = new QTimer(this);
    m_tmrSlideText->setObjectName(QStringLiteral("tmrSlideText"));
    m_tmrSlideText->setInterval(SlideInterval);
    connect(m_tmrSlideText, &QTimer::timeout, this, &FrmClipboardText::slideText);

    makeBarWindow(this);
    SetTopMost(this, true);

    m_tmrSampler->start();
    m_tmrSlideText->start();
}

void FrmClipboardText::clipboardChanged()
{
    m_clipboardDirty = true;
}

void FrmClipboardText::sampleClipboard()
{
    // An unchanged clipboard is not read again: the label already shows its text.
    if (!m_clipboardDirty && m_clipboard.notifiesChanges())
        return;
    // Cleared before the read, so that a change reported while reading is not lost.
    m_clipboardDirty = false;
    std::optional<QString> text = m_clipboard.text();
    if (!text)
        m_clipboardDirty = true; // try again on the next tick
    m_view.sample(std::move(text),
                  [this](const QString &shown) { return m_lblClipboard->setText(shown); });
    showLeft();
}

void FrmClipboardText::slideText()
{
    if (m_view.slideTick())
        showLeft();
}

void FrmClipboardText::showLeft()
{
    m_lblClipboard->setOffset(m_view.left());
}
