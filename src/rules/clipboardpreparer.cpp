// SPDX-License-Identifier: MIT
#include "rules/clipboardpreparer.h"

#include "platform/twips.h"
#include "rules/textmetrics.h"

#include <malloc.h>

namespace {
// A text of this many characters or more gives its memory back when it goes.
constexpr qsizetype LargeText = qsizetype(1024) * 1024;
} // namespace

// Lives on the preparing thread; everything in it runs there.
class ClipboardPreparer::Worker : public QObject
{
public:
    Worker(ClipboardPreparer &owner, MetricsFactory metrics)
        : m_owner(owner), m_metrics(std::move(metrics))
    {}

    void prepare(const ClipboardText &read)
    {
        // A read that a newer change has overtaken is never shown: were it taken as the
        // shown text here, a later read of that same text would be judged unchanged.
        if (isStale(read.change))
            return;
        if (!m_metrics) {
            // Nothing is laid out before the label's font is known: the newest read waits.
            m_waiting = read;
            return;
        }
        m_waiting.reset();
        // Each queued connection delivers a copy of the result of its own, read by no one
        // else: taking the text out of it leaves one owner, so marking the line breaks
        // changes a large text in place instead of copying it.
        std::optional<QString> text = read.tooLarge
                                          ? std::optional<QString>(TooLargeNotice)
                                          : std::move(const_cast<ClipboardText &>(read).text);
        std::optional<TextLayout> layout;
        bool cancelled = false;
        const auto measure = [&](const QString &text) {
            layout = layouter().layOut(text, [&] { return isStale(read.change); });
            cancelled = !layout;
            return layout ? Twips::fromPixels(layout->width()) : 0.0;
        };
        PreparedClipboardText result;
        result.change = read.change;
        result.sample = ClipboardView::prepareSample(m_shown, std::move(text), measure);
        if (cancelled)
            return;
        if (result.sample.changed) {
            m_shown = result.sample.text;
            result.layout = std::make_shared<const TextLayout>(std::move(*layout));
        }
        m_shownChange = read.change;
        emit m_owner.prepared(result);
    }

    void setMetrics(MetricsFactory metrics)
    {
        if (!metrics)
            return;
        m_metrics = std::move(metrics);
        m_layouter.reset();
        if (m_waiting) {
            ClipboardText waiting = std::move(*m_waiting);
            m_waiting.reset();
            prepare(waiting);
            return;
        }
        if (m_shown.isEmpty() || isStale(m_shownChange))
            return;
        std::optional<TextLayout> layout =
            layouter().layOut(m_shown, [this] { return isStale(m_shownChange); });
        if (!layout)
            return;
        PreparedClipboardText result;
        result.change = m_shownChange;
        result.relayout = true;
        result.sample.changed = true;
        result.sample.text = m_shown;
        result.sample.width = Twips::fromPixels(layout->width());
        result.layout = std::make_shared<const TextLayout>(std::move(*layout));
        emit m_owner.prepared(result);
    }

private:
    bool isStale(quint64 change) const
    {
        return m_owner.m_stopping.load() || m_owner.m_clipboard.latestChange() > change;
    }

    TextLayouter &layouter()
    {
        if (!m_layouter)
            m_layouter = std::make_unique<TextLayouter>(m_metrics());
        return *m_layouter;
    }

    ClipboardPreparer &m_owner;
    MetricsFactory m_metrics;
    std::unique_ptr<TextLayouter> m_layouter;
    QString m_shown;
    quint64 m_shownChange = 0;
    std::optional<ClipboardText> m_waiting;
};

ClipboardPreparer::ClipboardPreparer(const Clipboard &clipboard, MetricsFactory metrics,
                                     QObject *parent)
    : QObject(parent), m_clipboard(clipboard), m_worker(new Worker(*this, std::move(metrics)))
{
    qRegisterMetaType<ClipboardText>();
    qRegisterMetaType<PreparedClipboardText>();
    m_thread.setObjectName(QStringLiteral("clipboard preparer"));
    m_worker->moveToThread(&m_thread);
    connect(&clipboard, &Clipboard::textRead, m_worker, &Worker::prepare, Qt::QueuedConnection);
    m_thread.start();
}

ClipboardPreparer::~ClipboardPreparer()
{
    // Cuts a long layout short, then ends the thread's event loop.
    m_stopping = true;
    QObject::disconnect(&m_clipboard, nullptr, m_worker, nullptr);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void ClipboardPreparer::setMetrics(MetricsFactory metrics)
{
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, metrics = std::move(metrics)]() mutable {
            worker->setMetrics(std::move(metrics));
        },
        Qt::QueuedConnection);
}

void ClipboardPreparer::retire(std::shared_ptr<const TextLayout> layout, QString text)
{
    QMetaObject::invokeMethod(
        m_worker,
        [layout = std::move(layout), text = std::move(text)]() mutable {
            const bool large = text.size() >= LargeText;
            layout.reset();
            text = QString();
            // The pieces of a large text leave the heap full of free memory that would
            // otherwise stay with the program.
            if (large)
                malloc_trim(0);
        },
        Qt::QueuedConnection);
}
