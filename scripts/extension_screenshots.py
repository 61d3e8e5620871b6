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
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "browser"))
import catalogforms  # noqa: E402
from harness import (  # noqa: E402
    Display, Quillet, remove_folder, start_chromium, wait_for, write_manifest)

EXTENSION_ID = "nilnchcinhiicelpopihlghdcphpcafh"


def main():
    binary = os.path.abspath(sys.argv[1])
    docs = os.path.join(REPO, "docs")
    tmp = tempfile.mkdtemp(prefix="quillet-extshots-")
    cleanups = [lambda: remove_folder(tmp)]
    try:
        display = Display(tmp)
        cleanups.append(display.stop)
        os.environ["DISPLAY"] = display.name
        server = catalogforms.Server()
        cleanups.append(server.stop)
        home, runtime = os.path.join(tmp, "home"), os.path.join(tmp, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        os.environ.update(HOME=home, XDG_RUNTIME_DIR=runtime)
        quillet = Quillet(binary, tmp, os.path.join(REPO, "examples", "Quillet.xml"),
                          display.name, home, runtime)
        cleanups.append(quillet.stop)
        profile = os.path.join(tmp, "profile")
        write_manifest(os.path.join(profile, "NativeMessagingHosts"),
                       {"allowed_origins": [f"chrome-extension://{EXTENSION_ID}/"]},
                       quillet.binary)
        browser = start_chromium(profile, os.path.join(REPO, "browser"))
        cleanups.append(browser.quit)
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
    finally:
        for cleanup in reversed(cleanups):
            try:
                cleanup()
            except Exception as error:  # one failing must not keep the others from running
                print(f"cleanup: {error}", file=sys.stderr)


if __name__ == "__main__":
    main()
