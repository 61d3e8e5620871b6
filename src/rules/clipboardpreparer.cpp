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

    // Does what was handed over since the last time, in order.
    void takeJobs()
    {
        for (Job &job : m_owner.m_jobs->takeAll()) {
            if (auto *read = std::get_if<ClipboardText>(&job))
                prepare(std::move(*read));
            else if (auto *metrics = std::get_if<MetricsFactory>(&job))
                setMetrics(std::move(*metrics));
            else
                retire(std::move(std::get<Retired>(job)));
        }
    }

private:
    void prepare(ClipboardText read)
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
        // The read is this thread's own copy: taking the text out of it leaves one owner
        // once the clipboard has let go of its own, so marking the line breaks changes a
        // large text in place instead of copying it.
        std::optional<QString> text =
            read.tooLarge ? std::optional<QString>(TooLargeNotice) : std::move(read.text);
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
        m_owner.m_results.put(std::move(result));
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
            prepare(std::move(waiting));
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
        m_owner.m_results.put(std::move(result));
    }

    static void retire(Retired retired)
    {
        const bool large = retired.text.size() >= LargeText;
        retired = Retired();
        // The pieces of a large text leave the heap full of free memory that would
        // otherwise stay with the program.
        if (large)
            malloc_trim(0);
    }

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
    : QObject(parent), m_clipboard(clipboard), m_worker(new Worker(*this, std::move(metrics))),
      m_jobs(std::make_shared<Mailbox<Job>>([this] { emit jobsWaiting(QPrivateSignal()); })),
      m_results([this] { emit resultsWaiting(QPrivateSignal()); })
{
    m_thread.setObjectName(QStringLiteral("clipboard preparer"));
    m_worker->moveToThread(&m_thread);
    connect(this, &ClipboardPreparer::jobsWaiting, m_worker, &Worker::takeJobs,
            Qt::QueuedConnection);
    connect(this, &ClipboardPreparer::resultsWaiting, this, &ClipboardPreparer::takePrepared,
            Qt::QueuedConnection);
    // Runs on the thread that emits, which may be the clipboard's own.
    connect(
        &clipboard, &Clipboard::textRead, this,
        [jobs = m_jobs](const ClipboardText &read) { jobs->put(read); }, Qt::DirectConnection);
    m_thread.start();
}

ClipboardPreparer::~ClipboardPreparer()
{
    // Cuts a long layout short, takes no more reads, then ends the thread's event loop.
    m_stopping = true;
    m_jobs->close();
    QObject::disconnect(&m_clipboard, nullptr, this, nullptr);
    m_thread.stop();
    delete m_worker;
}

void ClipboardPreparer::setMetrics(MetricsFactory metrics)
{
    m_jobs->put(std::move(metrics));
}

void ClipboardPreparer::retire(std::shared_ptr<const TextLayout> layout, QString text)
{
    m_jobs->put(Retired{std::move(layout), std::move(text)});
}

void ClipboardPreparer::takePrepared()
{
    for (const PreparedClipboardText &result : m_results.takeAll())
        emit prepared(result);
}
