// SPDX-License-Identifier: MIT
#pragma once

#include "platform/clipboard.h"

#include <chrono>
#include <memory>

// The clipboard of a Wayland compositor, through its data-control protocol
// (ext_data_control_manager_v1, or zwlr_data_control_manager_v1 where only that is
// offered): unlike a window's own clipboard, data-control tells of every change whether or
// not one of this program's windows has the focus, and the bars run through XWayland, whose
// X11 clipboard some compositors bring up to date only while an X11 window is active.
//
// Everything runs on a thread and a Wayland connection of its own: the reads after every
// change (textRead(), emitted on that thread), and the answers to other programs' requests
// for the text that setText() put there (textTaken(), queued to the thread that owns this
// object). The user-interface thread only hands over the text to offer and wakes the thread.
//
// A read takes the offer's text through a pipe, a part at a time, without blocking: an owner
// that makes no progress for a second, or whose text passes the limit, fails the read; one
// that goes away while its text is being read fails it too (the compositor replaces the
// selection). When the compositor connection breaks, the thread connects again, waiting
// longer after each failure, and reads the selection it finds.
class WaylandClipboard : public Clipboard
{
    Q_OBJECT

public:
    struct Limits
    {
        // Largest text read, in bytes as the owner sends them (the X11 reader's limit).
        qsizetype maxTextBytes;
        // How long an owner, or a program that asked for this program's text, may go
        // without progress.
        std::chrono::milliseconds noProgress;
    };
    static Limits defaultLimits();

    // nullptr unless the compositor of $WAYLAND_DISPLAY (or wayland-0) answers and offers
    // data-control and a seat. Asks the compositor once, on the calling thread.
    static std::unique_ptr<WaylandClipboard> create(QObject *parent = nullptr);
    // The same with other limits (tests).
    static std::unique_ptr<WaylandClipboard> create(const Limits &limits,
                                                    QObject *parent = nullptr);
    ~WaylandClipboard() override;

    bool clear() override;
    bool setText(const QString &text) override;
    // The primary selection, where the compositor's data-control has it.
    bool setSelectionText(const QString &text) override;
    bool readsByItself() const override { return true; }
    void read() override;
    quint64 latestChange() const override;
    bool textPending() const override;

    // The name of the protocol in use (the manager's interface name).
    QString protocolName() const;

private:
    struct Private;
    WaylandClipboard(QObject *parent, std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
