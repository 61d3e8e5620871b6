#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Filling a 20-field web form in Chromium, two ways side by side in one run, medians of RUNS:
  1. the browser extension's command (Alt+Shift+Q): the extension asks Quillet's host, which
     Chromium starts for the request, and fills every field;
  2. Quillet's next-field key (Ctrl+Alt+N) pressed 20 times, each press pasting one field
     and a Tab (the fill order's 20 steps); each press is sent once the previous one's Tab
     has moved the focus on, as a user presses.
The extension's span runs from just before its command is sent (bench/xtestdriver prints
that time) to the page's own time stamp of the input event that left no field empty
(performance.timeOrigin + performance.now(): the same wall clock as time.time()). The keys'
span is the sum, over the 20 presses, of the time from just before the press is sent to the
input event of its field: Quillet's own time, without the waits between presses.
Quillet runs with the benchmark's PAD fixture on a virtual display of its own (Xvfb with
openbox), Chromium through chromedriver with the extension loaded unpacked.

    webext_bench.py BUILD_FOLDER [RUNS]
"""
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "browser"))
import catalogforms  # noqa: E402
from harness import QuilletWithChromium, wait_for  # noqa: E402

FIXTURE = os.path.join(ROOT, "tests", "data", "browser", "Quillet Test.xml")
# XTEST keysyms: Alt_L Shift_L q; Control_L Alt_L n; Control_L Alt_L r.
COMMAND = "key 0xffe9 0xffe1 0x71"
NEXT = "key 0xffe3 0xffe9 0x6e"
RESTART = "key 0xffe3 0xffe9 0x72"


class XTest:
    """bench/xtestdriver: one program for the whole run, answering each input's send time."""

    def __init__(self, binary):
        self.process = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("xtestdriver ended")
        return float(line)

    def stop(self):
        self.process.stdin.close()
        self.process.wait(5)


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: webext_bench.py BUILD_FOLDER [RUNS]")
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    binary = os.path.join(build, "src", "quillet")
    driver_binary = os.path.join(build, "bench", "xtestdriver")
    for path in (binary, driver_binary):
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}")

    order = ",".join(button for _, button in catalogforms.BENCH_FIELDS)
    settings = f"[Fill]\nFieldKeys=True\nActiveOrder=Bench\n[Fill Orders]\nBench={order}\n"
    with QuilletWithChromium(binary, FIXTURE, os.path.join(ROOT, "browser"), settings,
                             "quillet-webextbench-") as session:
        browser, server = session.browser, session.server
        xtest = XTest(driver_binary)
        try:
            measure(browser, server, xtest, runs)
        finally:
            xtest.stop()


def measure(browser, server, xtest, runs):
    """Both ways in turn, runs times each; prints the medians."""
    def fresh_form():
        browser.get(server.url("bench"))
        # A page that selenium loads leaves the keyboard in the browser's own controls:
        # a click on the page's empty side puts it in the page, as a user's would.
        subprocess.run(["xdotool", "mousemove", "900", "500", "click", "1"], check=True)
        browser.execute_script("document.getElementById('b0').focus()")
        wait_for(lambda: browser.execute_script(
            "return document.readyState == 'complete' && document.hasFocus() && "
            "document.activeElement && document.activeElement.id == 'b0'"),
            what="the bench form with its first field focused")

    def quick_wait(script):
        """Asks the page every few milliseconds (wait_for's tenth of a second would
        hold up the presses)."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            answer = browser.execute_script(script)
            if answer:
                return answer
            time.sleep(0.002)
        raise AssertionError("timed out: " + script)

    def filled_after(sent):
        done = wait_for(lambda: browser.execute_script("return window.filledAt"),
                        what="every field filled")
        return done - sent * 1000

    extension, keys = [], []
    for _ in range(runs):
        fresh_form()
        extension.append(filled_after(xtest.send(COMMAND)))
        fresh_form()
        xtest.send(RESTART)
        total = 0.0
        count = len(catalogforms.BENCH_FIELDS)
        for i in range(count):
            sent = xtest.send(NEXT)
            # The paste's input event; then the Tab's focus on the next field, which the
            # next press waits for (the last Tab leaves the form).
            got = quick_wait(f"return window.inputAt.b{i}")
            if i + 1 < count:
                quick_wait(f"return window.focusAt.b{i + 1}")
            total += got - sent * 1000
        keys.append(total)
    print(f"{len(catalogforms.BENCH_FIELDS)}-field form in Chromium, medians of {runs} "
          "(ms, from the first input sent to every field filled)")
    for name, spans in (("extension command, host started", extension),
                        ("next-field key, 20 presses summed", keys)):
        print(f"  {name:34} median {statistics.median(spans):8.1f}   "
              f"min {min(spans):8.1f}   max {max(spans):8.1f}")
    print(f"  ratio keys / extension: {statistics.median(keys) / statistics.median(extension):.1f}")


if __name__ == "__main__":
    main()
