#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Takes the browser extension's pictures in docs/, on a virtual X display of its own, with
Quillet running with the example PAD file loaded and Chromium with the extension:
  docs/extension-form.png    a catalogue form just filled by the extension's command, the
                             description too long for its field marked
  docs/extension-popup.png   the popup's list of that fill

    extension_screenshots.py QUILLET_BINARY
"""
import os
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "browser"))
from harness import CHROMIUM_EXTENSION_ID as EXTENSION_ID  # noqa: E402
from harness import QuilletWithChromium, wait_for  # noqa: E402


def main():
    binary = os.path.abspath(sys.argv[1])
    docs = os.path.join(REPO, "docs")
    with QuilletWithChromium(binary, os.path.join(REPO, "examples", "Quillet.xml"),
                             os.path.join(REPO, "browser"), prefix="quillet-extshots-") as session:
        browser, server, display = session.browser, session.server, session.display
        browser.set_window_size(900, 1000)
        browser.get(server.url("table"))
        page = browser.current_window_handle
        display.type_command(browser.title)
        wait_for(lambda: browser.execute_script(
            "return document.querySelector('[name=f12]').value"), what="the fill")
        browser.save_screenshot(os.path.join(docs, "extension-form.png"))
        browser.switch_to.new_window("tab")
        browser.get(f"chrome-extension://{EXTENSION_ID}/popup.html?tab=last")
        wait_for(lambda: browser.execute_script(
            "return document.querySelector('#filled tr')"), what="the popup's list")
        browser.find_element("tag name", "body").screenshot(
            os.path.join(docs, "extension-popup.png"))
        browser.close()
        browser.switch_to.window(page)
        print("Wrote docs/extension-form.png and docs/extension-popup.png")


if __name__ == "__main__":
    main()
