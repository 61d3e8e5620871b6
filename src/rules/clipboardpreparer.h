// SPDX-License-Identifier: MIT
#pragma once

#include "platform/clipboard.h"
#include "platform/joinedthread.h"
#include "platform/mailbox.h"
#include "rules/clipboardview.h"
#include "rules/textlayout.h"

#include <QMetaType>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <variant>

class TextMetrics;

// A clipboard read made ready to show: the sample's steps done and a new text laid out.
struct PreparedClipboardText
{
    // The change of the read it answers.
    quint64 change = 0;
    // The same text laid out again in another font, not a new read: L stays.
    bool relayout = false;
    ClipboardSample sample;
    // The new text's layout, when sample.changed.
    std::shared_ptr<const TextLayout> layout;
};
Q_DECLARE_METATYPE(PreparedClipboardText)

// Does the heavy part of sampling the clipboard on a thread of its own, so that a text of
// megabytes never holds up the user-interface thread: CR and LF become code 127, the text
// is compared with the one shown, and a new text is laid out and measured. The clipboard's
// results come straight to that thread, and a text's last reference goes there too:
// neither copying nor freeing hundreds of megabytes ever falls to the user-interface
// thread. Reads are prepared in the order they come; a newer change, as soon as the
// clipboard knows of it, cuts the preparation of an older one short, which is then never
// reported.
//
// The comparison is with the text of the last result handed out (empty after a failure),
// which is what the label shows once every result has been taken in order.
//
// Whatever crosses between threads (a read, the metrics, a text to free, a prepared
// result) goes through a Mailbox; a queued signal without arguments, connected before the
// thread starts, only wakes the thread that takes it.
class ClipboardPreparer : public QObject
{
    Q_OBJECT

public:
    // Makes the metrics of the label's font; called on the preparing thread, where the
    // metrics are used.
    using MetricsFactory = std::function<std::unique_ptr<TextMetrics>()>;

    // What the label shows instead of a text that passed the clipboard's limit.
    static inline const QString TooLargeNotice =
        QStringLiteral("(The clipboard's text is too large to show.)");

    // Prepares every result of clipboard, which must outlive it. Until metrics are given
    // (here or by setMetrics), nothing is laid out: the newest read waits for them.
    ClipboardPreparer(const Clipboard &clipboard, MetricsFactory metrics,
                      QObject *parent = nullptr);
    // Stops the thread; what is still queued is dropped.
    ~ClipboardPreparer() override;

    // From now on lays texts out with these metrics, and lays the shown text (or the read
    // that waited for metrics) out again. An empty factory changes nothing.
    void setMetrics(MetricsFactory metrics);
    // Lets a layout and text that are no longer shown go on the preparing thread: freeing
    // hundreds of megabytes costs milliseconds.
    void retire(std::shared_ptr<const TextLayout> layout, QString text);

signals:
    // A prepared read, emitted on the thread the preparer was made on (the
    // user-interface thread), in the order they were prepared.
    void prepared(const PreparedClipboardText &result);
    // Wake-ups of the two threads' mailboxes; they carry nothing.
    void jobsWaiting(QPrivateSignal);
    void resultsWaiting(QPrivateSignal);

private:
    class Worker;
    // What the preparing thread is handed, in order: a read, new metrics, or a layout and
    // text to free.
    struct Retired
    {
        std::shared_ptr<const TextLayout> layout;
        QString text;
    };
    using Job = std::variant<ClipboardText, MetricsFactory, Retired>;

    void takePrepared();

    const Clipboard &m_clipboard;
    JoinedThread m_thread;
    Worker *m_worker;
    // Set as the preparer goes, to cut a long layout short.
    std::atomic<bool> m_stopping{false};
    // To the preparing thread; shared with the connection that puts the clipboard's reads
    // in it from the clipboard's own thread.
    std::shared_ptr<Mailbox<Job>> m_jobs;
    // Back to this object's thread.
    Mailbox<PreparedClipboardText> m_results;
};
