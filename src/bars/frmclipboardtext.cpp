// SPDX-License-Identifier: MIT
#include "bars/frmclipboardtext.h"

#include "bars/clipboardlabel.h"
#include "bars/fonttextmetrics.h"
#include "bars/imagebutton.h"
#include "platform/clipboard.h"
#include "platform/logging.h"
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

    // A screen reader names each arrow by what it does.
    const auto makeButton = [this](const char *name, const QString &does, const QPixmap &picture,
                                   double left) {
        auto *button = new ImageButton(picture, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAccessibleName(does);
        placeControl(button, left, 15, 195, 195);
        return button;
    };
    m_imgLeftHome = makeButton("imgLeftHome", QStringLiteral("Jump to the text's start"),
                               leftHomePixmap(), 6915);
    m_imgLeft = makeButton("imgLeft", QStringLiteral("Slide towards the text's start (hold)"),
                           leftPixmap(), 7130);
    m_imgRight = makeButton("imgRight", QStringLiteral("Slide towards the text's end (hold)"),
                            rightPixmap(), 7345);
    m_imgRightHome = makeButton("imgRightHome", QStringLiteral("Jump to the text's end"),
                                rightHomePixmap(), 7560);

    // A held arrow sets the slide going, its release stops it; the timer runs only between.
    const auto slide = [this](void (ClipboardView::*press)()) {
        return [this, press] {
            (m_view.*press)();
            updateSlideTimer();
        };
    };
    connect(m_imgLeft, &ImageButton::mouseDown, this, slide(&ClipboardView::leftDown));
    connect(m_imgLeft, &ImageButton::mouseUp, this, slide(&ClipboardView::leftUp));
    connect(m_imgRight, &ImageButton::mouseDown, this, slide(&ClipboardView::rightDown));
    connect(m_imgRight, &ImageButton::mouseUp, this, slide(&ClipboardView::rightUp));
    connect(m_imgLeftHome, &ImageButton::clicked, this, [this] {
        m_view.leftHomeClick();
        updateSlideTimer();
        showLeft();
    });
    connect(m_imgRightHome, &ImageButton::clicked, this, [this] {
        m_view.rightHomeClick();
        updateSlideTimer();
        showLeft();
    });

    // The bars' font reaches the label when the bar is polished; done now, the first text
    // is laid out in it once, rather than again when the bar first shows. The preparer
    // starts with the label's metrics, so no read can come before them.
    ensurePolished();
    m_preparer = new ClipboardPreparer(m_clipboard, labelMetrics(), this);
    connect(m_lblClipboard, &ClipboardLabel::fontChanged, this,
            &FrmClipboardText::setMetricsFromLabel);
    connect(m_preparer, &ClipboardPreparer::prepared, this, &FrmClipboardText::showPrepared);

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

    // The text the clipboard holds now; later changes come by themselves, or by the tick.
    if (!m_clipboard.readsByItself())
        m_tmrSampler->start();
    m_clipboard.read();
}

FrmClipboardText::~FrmClipboardText()
{
    // No result may reach a half-destroyed window: the preparer's thread ends first.
    delete m_preparer;
}

ClipboardPreparer::MetricsFactory FrmClipboardText::labelMetrics() const
{
    // The label's font already has textFont's settings; FontTextMetrics sets them again on
    // the description, which does not keep them all.
    return [font = m_lblClipboard->font().toString()] {
        return std::make_unique<FontTextMetrics>(font);
    };
}

void FrmClipboardText::setMetricsFromLabel()
{
    m_preparer->setMetrics(labelMetrics());
}

void FrmClipboardText::sampleClipboard()
{
    m_clipboard.read();
}

void FrmClipboardText::showPrepared(const PreparedClipboardText &prepared)
{
    if (prepared.relayout) {
        // The same text in another font: only its drawing and width change.
        if (prepared.change != m_shownChange)
            return;
    } else if (prepared.change <= m_shownChange) {
        return; // an older read never replaces a newer one
    }
    m_shownChange = prepared.change;
    if (prepared.sample.changed) {
        // The last references to a large old text go on the preparer's thread.
        std::shared_ptr<const TextLayout> oldLayout = m_lblClipboard->layout();
        QString oldText = m_view.text();
        if (prepared.relayout)
            m_view.remeasure(prepared.sample.width);
        else
            m_view.take(prepared.sample);
        m_lblClipboard->setLayout(prepared.layout);
        m_preparer->retire(std::move(oldLayout), std::move(oldText));
        qCDebug(lcClipboard, "clipboard text bar: change %llu shows %lld characters",
                static_cast<unsigned long long>(prepared.change),
                static_cast<long long>(m_view.text().size()));
    } else {
        m_view.take(prepared.sample);
    }
    showLeft();
    emit sampled(prepared.change);
}

void FrmClipboardText::slideText()
{
    if (m_view.slideTick())
        showLeft();
    updateSlideTimer();
}

void FrmClipboardText::updateSlideTimer()
{
    // A slide ends when its button is released or when it has reached its end; without
    // one the timer would only wake the program to do nothing.
    const bool sliding = m_view.direction() != SlideDirection::None;
    if (sliding && !m_tmrSlideText->isActive())
        m_tmrSlideText->start();
    else if (!sliding)
        m_tmrSlideText->stop();
}

void FrmClipboardText::showLeft()
{
    m_lblClipboard->setOffset(m_view.left());
}
