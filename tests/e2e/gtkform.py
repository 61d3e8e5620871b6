#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A GTK3 form for the end-to-end tests: a window of text entries that reports its state.

    gtkform.py STATE_FILE [FIELDS]

Shows FIELDS entries (default 12) in a window titled "GTK form". Whenever an entry's text
or the keyboard focus changes, STATE_FILE is replaced by the state, one line each:
"time=SECONDS" (when it changed, as time.time()), "focus=N" (the focused entry from 0,
-1 for none), then "N=TEXT" per entry, with backslashes and line breaks written as \\\\
and \\n.
"""
import os
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def escaped(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n")


class Form(Gtk.Window):
    def __init__(self, state_file, count):
        super().__init__(title="GTK form")
        self.state_file = state_file
        self.entries = []
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=2)
        for i in range(count):
            entry = Gtk.Entry()
            entry.set_width_chars(60)
            entry.connect("changed", self.report)
            entry.connect("notify::has-focus", self.report)
            box.pack_start(entry, False, False, 0)
            self.entries.append(entry)
        self.add(box)
        self.connect("destroy", Gtk.main_quit)
        self.move(100, 100)

    def report(self, *_):
        focus = -1
        for i, entry in enumerate(self.entries):
            if entry.has_focus():
                focus = i
        lines = ["time=%.6f" % time.time(), "focus=%d" % focus]
        lines += ["%d=%s" % (i, escaped(e.get_text())) for i, e in enumerate(self.entries)]
        tmp = self.state_file + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        os.replace(tmp, self.state_file)


def main():
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 12
    form = Form(sys.argv[1], count)
    form.show_all()
    form.report()
    Gtk.main()


if __name__ == "__main__":
    main()
