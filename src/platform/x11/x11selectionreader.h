// SPDX-License-Identifier: MIT
#pragma once

#include "platform/clipboard.h"

#include <functional>
#include <memory>

// Reads the text of the X11 CLIPBOARD selection on a thread of its own, over an X
// connection of its own, so that no owner, however slow or hung, can hold up the thread
// that shows it.
//
// XFixes tells it of every change of owner. For each change it asks the owner for its
// TARGETS, then for the best text target (UTF8_STRING; STRING as Latin-1 when that is all
// there is; no text target is the empty text), and takes large texts in increments
// (INCR). An owner that makes no progress for SelectionProtocol::NoProgressDeadline fails
// the read. A newer change drops the read in progress: each read asks through a window
// of its own, which goes with it, so a late answer finds no one to answer.
//
// This program's own ownership, after a grab, is answered by Qt on the user-interface
// thread's event loop, which never waits for this reader: the two cannot deadlock.
class X11SelectionReader
{
public:
    // Gets each result on the reader's thread, in the order of the changes.
    using Deliver = std::function<void(ClipboardText)>;

    // Connects to the X display of $DISPLAY and starts reading after every change.
    // nullptr when there is no display or it lacks XFixes.
    static std::unique_ptr<X11SelectionReader> open(Deliver deliver);
    // Stops the thread; no result is delivered after it returns.
    ~X11SelectionReader();

    // Reads as if the clipboard had changed: XFixes reports only changes, so this gives the
    // text that the clipboard holds at the start. Any thread.
    void readAgain();
    // The latest change noticed, also while it is still being read. Any thread.
    quint64 latestChange() const;
    // Whether window is one of the reader's own (its requestor windows), so that a request
    // that reaches this program's own ownership from it is no other program's paste. Any
    // thread.
    bool isOwnWindow(quint32 window) const;

private:
    struct Private;
    explicit X11SelectionReader(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
