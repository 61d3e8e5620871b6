#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The extension in Debian's Firefox ESR, on a virtual display of its own, driven through
Marionette (Debian ships no geckodriver) by marionette.py, with the stand-in native host and
the catalogue forms of the Chromium test.

Firefox ESR installs an unsigned extension only temporarily (Marionette's Addon:Install with
temporary=true, what about:debugging's "Load Temporary Add-on" does). The fill is started by
the extension's command (Alt+Shift+Q) typed with xdotool; the popup's list is read and used
on the popup page opened as a tab (popup.html?tab=last), which the browser's own code opens
(Marionette's chrome context, allowed by -remote-allow-system-access).

FirefoxWithQuillet runs Quillet itself with a PAD file loaded, its own binary as the host.

    test_firefox.py EXTENSION_DIR [QUILLET_BINARY]   (unittest's own arguments may follow)
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalogforms  # noqa: E402
from harness import (  # noqa: E402
    NO_FILE, PAD, POSTED, Display, HostAnswers, Quillet, host_requests, pad_values, posted,
    remove_folder, wait_for, write_host, write_manifest)
from marionette import Marionette  # noqa: E402

EXTENSION = None
QUILLET = None
EXTENSION_ID = "quillet@example.org"
ALLOWED = {"allowed_extensions": [EXTENSION_ID]}
# The extension's moz-extension:// host name, fixed through the profile so that the test can
# open its popup page.
EXTENSION_UUID = "5b0b6c1e-2f43-4d51-9a6e-0c5f2a9f7d11"

PREFS = {
    "marionette.port": 0,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "trailhead.firstrun.didSeeAboutWelcome": True,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "datareporting.policy.firstRunURL": "",
    "browser.sessionstore.resume_from_crash": False,
    "browser.tabs.warnOnClose": False,
    "app.update.disabledForTesting": True,
    "browser.formfill.enable": False,
    "signon.rememberSignons": False,
    "extensions.webextensions.uuids": json.dumps({EXTENSION_ID: EXTENSION_UUID}),
}


class FirefoxBrowser(unittest.TestCase):
    """Firefox with the extension, the forms' server and a native host; the tests are the
    subclasses'."""

    @classmethod
    def setUpClass(cls):
        # Class cleanups run even when a later step of the set-up fails.
        cls.tmp = tempfile.mkdtemp(prefix="quillet-webext-ff-")
        cls.addClassCleanup(remove_folder, cls.tmp)
        cls.display = Display(cls.tmp)
        cls.addClassCleanup(cls.display.stop)
        os.environ["DISPLAY"] = cls.display.name
        cls.server = catalogforms.Server()
        cls.addClassCleanup(cls.server.stop)
        home = os.path.join(cls.tmp, "home")
        # Firefox reads a user's host manifests from ~/.mozilla/native-messaging-hosts.
        cls.start_host(home, os.path.join(home, ".mozilla", "native-messaging-hosts"))
        cls.profile = os.path.join(cls.tmp, "profile")
        os.makedirs(cls.profile)
        with open(os.path.join(cls.profile, "user.js"), "w", encoding="utf-8") as f:
            for name, value in PREFS.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        env = dict(os.environ, DISPLAY=cls.display.name, HOME=home, MOZ_CRASHREPORTER_DISABLE="1")
        cls.log = open(os.path.join(cls.tmp, "firefox.log"), "w", encoding="utf-8")
        cls.firefox = subprocess.Popen(
            ["firefox-esr", "--marionette", "-remote-allow-system-access", "--profile", cls.profile, "--no-remote",
             "--new-instance", "--width", "1200", "--height", "950", "about:blank"],
            env=env, stdout=cls.log, stderr=subprocess.STDOUT)
        cls.addClassCleanup(cls.stop_firefox)
        port_file = os.path.join(cls.profile, "MarionetteActivePort")
        def port():
            try:
                with open(port_file, encoding="utf-8") as f:
                    return f.read().strip()
            except FileNotFoundError:
                return ""

        cls.m = Marionette(int(wait_for(port, 60, "Marionette to listen")))
        cls.addClassCleanup(cls.m.quit)
        cls.m.new_session()
        cls.addon = cls.m.install_addon(EXTENSION)
        cls.page_window = cls.m.window()

    @classmethod
    def stop_firefox(cls):
        # Marionette's quit (a cleanup that runs before this one) ends it; else it is ended.
        try:
            cls.firefox.wait(20)
        except subprocess.TimeoutExpired:
            cls.firefox.terminate()
            try:
                cls.firefox.wait(10)
            except subprocess.TimeoutExpired:
                cls.firefox.kill()
                cls.firefox.wait()
        cls.log.close()

    @classmethod
    def start_host(cls, home, manifests):
        """Registers the native host in the user's folder of host manifests: the stand-in,
        which keeps its state in cls.state."""
        del home
        cls.state = write_host(cls.tmp, manifests, ALLOWED)

    # --- helpers --------------------------------------------------------------------------

    def fills_asked(self):
        return len([r for r in host_requests(self.state) if r.get("type") == "fields"])

    def open_page(self, page):
        self.m.switch_to(self.page_window)
        self.m.navigate(self.server.url(page))

    def value(self, css):
        return self.m.script(
            "const el = document.querySelector(arguments[0]);"
            "return el.isContentEditable ? el.innerText : el.value;", css)

    def command(self):
        before = self.fills_asked()
        self.m.switch_to(self.page_window)
        self.display.type_command(self.m.title())
        wait_for(lambda: self.fills_asked() > before, what="the extension to ask for the fields")

    def popup(self, ready="document.getElementById('status').textContent"):
        # Marionette may not navigate a web page's tab to a moz-extension:// page; the
        # browser's own code may open one (hence -remote-allow-system-access).
        before = set(self.m.call("WebDriver:GetWindowHandles"))
        self.m.call("Marionette:SetContext", {"value": "chrome"})
        try:
            self.m.script(
                "gBrowser.selectedTab = gBrowser.addTab(arguments[0], {triggeringPrincipal:"
                " Services.scriptSecurityManager.getSystemPrincipal()});",
                f"moz-extension://{EXTENSION_UUID}/popup.html?tab=last")
        finally:
            self.m.call("Marionette:SetContext", {"value": "content"})
        handle = wait_for(lambda: [h for h in self.m.call("WebDriver:GetWindowHandles")
                                   if h not in before], what="the popup's tab")[0]
        self.m.switch_to(handle)

        # The fill's report may be stored a little after the page is filled: the popup
        # shows it once it is loaded again.
        def shown():
            # The new tab holds about:blank until the popup page has loaded.
            if not self.m.script("const s = document.getElementById('status');"
                                 "return document.readyState === 'complete' && !!s &&"
                                 " s.textContent"):
                return False
            if self.m.script("return !!(" + ready + ")"):
                return True
            self.m.refresh()
            return False
        wait_for(shown, what="the popup's report: " + ready)

    def close_popup(self):
        self.m.close_tab()
        self.m.switch_to(self.page_window)

    def submit(self, page, count=1):
        self.m.click(self.m.find("#send"))
        form = self.server.wait_submitted(page, count, 30)
        self.assertIsNotNone(form, f"{page} posted nothing")
        return form

    def matches(self):
        with open(os.path.join(self.state, "matches.json"), encoding="utf-8") as f:
            return json.load(f)


class FirefoxExtension(FirefoxBrowser):
    def test_table_form(self):
        self.assertEqual(self.addon, EXTENSION_ID)
        self.open_page("table")
        asked = self.fills_asked()
        self.assertEqual(self.value("[name=f1]"), "")
        self.command()
        wait_for(lambda: self.value("[name=f1]"), what="the fill")
        outline = "return document.querySelector(arguments[0]).style.outline"
        self.assertIn("dashed", self.m.script(outline, "[name=f7]"))
        self.assertIn("solid", self.m.script(outline, "[name=f1]"))
        form = self.submit("table")
        self.assertEqual(form, POSTED["table"])
        self.assertEqual(self.fills_asked(), asked + 1)

        # The popup offers the shorter description for the control over its limit.
        self.open_page("table")
        self.command()
        wait_for(lambda: self.value("[name=f1]"), what="the second fill")
        self.popup("document.querySelector('#over li[data-key=f7]')")
        self.assertIn("80 allowed", self.m.script(
            "return document.querySelector('#over li[data-key=f7]').textContent"))
        self.assertEqual(self.m.script(
            "return [...document.querySelectorAll('#left tr')].map(r => r.dataset.key)"), ["f13"])
        self.m.click(self.m.find("#over li[data-key=f7] button"))
        wait_for(lambda: not self.m.script(
            "return document.querySelector('#over li[data-key=f7]')"), what="the offer taken")
        self.close_popup()
        self.assertEqual(self.value("[name=f7]"), PAD["Char_Desc_45"])
        self.assertEqual(self.matches()["127.0.0.1"]["f7"], "Char_Desc_45")
        # The mark goes with the user's first edit.
        outline_f9 = "return document.querySelector('[name=f9]').style.outline"
        self.assertIn("solid", self.m.script(outline_f9))
        self.m.send_keys(self.m.find("[name=f9]"), "x")
        self.assertEqual(self.m.script(outline_f9), "")

    def test_german_form_and_a_learned_match(self):
        self.open_page("de")
        self.command()
        wait_for(lambda: self.value("#a"), what="the fill")
        self.assertEqual(self.value("#m"), "")
        self.popup("document.querySelector('#left tr[data-key=kuerzel]')")
        self.m.script(
            "const s = document.querySelector('#left tr[data-key=kuerzel] select');"
            "s.value = 'Program_Version'; s.dispatchEvent(new Event('change'));")
        wait_for(lambda: os.path.exists(os.path.join(self.state, "matches.json")) and
                 "kuerzel" in self.matches().get("127.0.0.1", {}), what="the stored match")
        self.assertEqual(self.matches()["127.0.0.1"]["kuerzel"], "Program_Version")
        self.close_popup()
        self.m.refresh()
        self.assertEqual(self.value("#m"), "")
        self.command()
        wait_for(lambda: self.value("#a"), what="the second fill")
        form = self.submit("de")
        self.assertEqual(form, POSTED["de"])

    def test_page_that_keeps_its_own_state(self):
        self.open_page("app")
        self.command()
        wait_for(lambda: self.value("[data-k=name]"), what="the fill")
        form = self.submit("app")
        self.assertEqual(form, POSTED["app"])

    def test_no_file_loaded(self):
        self.open_page("update")
        with HostAnswers(self.state, NO_FILE):
            self.command()
            self.popup("document.getElementById('status').textContent == %s"
                       % json.dumps(NO_FILE["error"]))
            self.assertTrue(self.m.script("return document.getElementById('result').hidden"))
            self.close_popup()
        self.assertEqual(self.value("[name=title]"), "Quillet Old")

    def test_update_form_replaces_old_values(self):
        self.open_page("update")
        self.assertEqual(self.value("[name=title]"), "Quillet Old")
        self.command()
        wait_for(lambda: self.value("[name=title]") != "Quillet Old", what="the fill")
        # The user types into a filled control; the popup's Fill puts the PAD text back.
        self.m.send_keys(self.m.find("[name=version]"), "-beta")
        self.popup("document.querySelector('#filled tr[data-key=title]')")
        asked = self.fills_asked()
        self.m.click(self.m.find("#fill"))
        wait_for(lambda: self.fills_asked() > asked, what="the popup's fill")
        wait_for(lambda: "fields filled" in self.m.script(
            "return document.getElementById('status').textContent"), what="the popup's report")
        self.close_popup()
        self.assertEqual(self.value("[name=version]"), PAD["Program_Version"])
        form = self.submit("update")
        self.assertEqual(form, POSTED["update"])


class FirefoxWithQuillet(FirefoxBrowser):
    """The extension with Quillet's own host, which Firefox starts from the user's host
    manifest naming the running Quillet's program, answering from the file on its bar."""

    FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "data",
                           "browser", "Quillet Test.xml")

    @classmethod
    def start_host(cls, home, manifests):
        runtime = os.path.join(cls.tmp, "runtime")
        os.makedirs(home, exist_ok=True)
        os.makedirs(runtime, mode=0o700)
        # Firefox, and so the host it starts, shares Quillet's runtime folder.
        os.environ["XDG_RUNTIME_DIR"] = runtime
        cls.quillet = Quillet(QUILLET, cls.tmp, cls.FIXTURE, cls.display.name, home, runtime)
        cls.addClassCleanup(cls.quillet.stop)
        write_manifest(manifests, ALLOWED, cls.quillet.binary)
        cls.pad = pad_values(cls.FIXTURE)

    def command(self):
        self.m.switch_to(self.page_window)
        self.display.type_command(self.m.title())

    def test_fills_the_fields_of_the_file_on_the_bar(self):
        self.open_page("table")
        self.command()
        wait_for(lambda: self.value("[name=f12]"), what="the fill")
        self.assertEqual(self.submit("table"), posted(self.pad)["table"])


if __name__ == "__main__":
    EXTENSION = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-") and os.path.isfile(sys.argv[1]):
        QUILLET = os.path.abspath(sys.argv.pop(1))
    else:
        # Without a binary to run, only the tests with the stand-in host.
        del FirefoxWithQuillet
    unittest.main()
