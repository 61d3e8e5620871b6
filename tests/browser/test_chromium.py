#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The extension in Debian's Chromium, loaded unpacked as a user loads it, with catalogue
forms served from 127.0.0.1 (catalogforms.py):
- ChromiumExtension: on a virtual X display of its own, with a stand-in native host
  (fakehost.py);
- ChromiumOnWayland: the same tests with Chromium as a Wayland program under sway;
- ChromiumWithQuillet: Quillet itself running with a PAD file loaded, and its own binary as
  the host; the page posts the fields as an XML parser decodes the file.

The fill is started as the user starts it: the extension's command (Alt+Shift+Q), typed
into the browser window (xdotool on X11, a virtual keyboard on Wayland). The popup's list is
read and used by opening the popup page as a tab (popup.html?tab=last), which shows the last
fill.

    test_chromium.py EXTENSION_DIR [QUILLET_BINARY]   (unittest's own arguments may follow)
"""
import json
import os
import shlex
import shutil
import sys
import tempfile
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalogforms  # noqa: E402
from harness import (  # noqa: E402
    NO_FILE, PAD, POSTED, WAIT, Display, HostAnswers, Quillet, WaylandSession, host_requests,
    pad_values, posted, remove_folder, start_chromium, wait_for, write_host, write_manifest)

EXTENSION = None
QUILLET = None
EXTENSION_ID = "nilnchcinhiicelpopihlghdcphpcafh"
ALLOWED = {"allowed_origins": [f"chrome-extension://{EXTENSION_ID}/"]}


class ChromiumBrowser(unittest.TestCase):
    """Chromium with the extension, the forms' server and a native host; the tests are the
    subclasses'."""

    @classmethod
    def setUpClass(cls):
        # Class cleanups run even when a later step of the set-up fails.
        cls.tmp = tempfile.mkdtemp(prefix="quillet-webext-")
        cls.addClassCleanup(remove_folder, cls.tmp)
        cls.server = catalogforms.Server()
        cls.addClassCleanup(cls.server.stop)
        profile = os.path.join(cls.tmp, "profile")
        driver, extension, arguments = cls.start_desktop()
        # Chromium reads a profile's own host manifests from <user-data-dir>/NativeMessagingHosts.
        cls.start_host(os.path.join(profile, "NativeMessagingHosts"))
        cls.driver = start_chromium(profile, extension, driver, arguments)
        cls.addClassCleanup(cls.driver.quit)
        cls.page_window = cls.driver.current_window_handle

    @classmethod
    def start_desktop(cls):
        """Starts the desktop the browser shows on (Xvfb with openbox); answers the
        chromedriver to run, the extension's folder and the browser's own arguments."""
        cls.desktop = Display(cls.tmp)
        cls.addClassCleanup(cls.desktop.stop)
        os.environ["DISPLAY"] = cls.desktop.name
        return "/usr/bin/chromedriver", EXTENSION, []

    @classmethod
    def start_host(cls, manifests):
        """Registers the native host in the profile's folder of host manifests: the
        stand-in, which keeps its state in cls.state."""
        cls.state = write_host(cls.tmp, manifests, ALLOWED)

    # --- helpers --------------------------------------------------------------------------

    def fills_asked(self):
        return len([r for r in host_requests(self.state) if r.get("type") == "fields"])

    def open_page(self, page):
        self.driver.switch_to.window(self.page_window)
        self.driver.get(self.server.url(page))
        wait_for(lambda: self.driver.execute_script("return document.readyState") == "complete")

    def value(self, css):
        return self.driver.execute_script(
            "const el = document.querySelector(arguments[0]);"
            "return el.isContentEditable ? el.innerText : el.value;", css)

    def command(self):
        """The user's action: the extension's keyboard command in the browser window."""
        before = self.fills_asked()
        self.driver.switch_to.window(self.page_window)
        self.desktop.type_command(self.driver.title)
        wait_for(lambda: self.fills_asked() > before, what="the extension to ask for the fields")

    def popup(self, ready="document.getElementById('status').textContent"):
        """The popup page, as a tab of its own showing the last fill, once the script
        expression ready holds (the fill's report may be stored a little after the page is
        filled: the popup shows it once it is opened again)."""
        self.driver.switch_to.new_window("tab")
        url = f"chrome-extension://{EXTENSION_ID}/popup.html?tab=last"

        def shown():
            self.driver.get(url)
            return wait_for(lambda: self.driver.execute_script(
                "return document.getElementById('status').textContent"), what="the popup") and \
                self.driver.execute_script("return !!(" + ready + ")")
        wait_for(shown, what="the popup's report: " + ready)
        return self.driver.current_window_handle

    def close_popup(self):
        self.driver.close()
        self.driver.switch_to.window(self.page_window)

    def submit(self, page, count=1):
        self.driver.find_element(By.ID, "send").click()
        form = self.server.wait_submitted(page, count, WAIT)
        self.assertIsNotNone(form, f"{page} posted nothing")
        return form


class ChromiumExtension(ChromiumBrowser):
    def test_loads_as_a_user_loads_it(self):
        # Chromium takes the manifest that also names Firefox's background scripts without a
        # warning, gives the id that the host manifests allow, and binds the command.
        self.driver.switch_to.new_window("tab")
        self.driver.get("chrome://extensions")
        infos = self.driver.execute_async_script(
            "const done = arguments[0];"
            "chrome.developerPrivate.getExtensionsInfo({includeDisabled: true}, done);")
        self.close_popup()
        ours = [i for i in infos if i["id"] == EXTENSION_ID]
        self.assertEqual(len(ours), 1, [i["id"] for i in infos])
        self.assertEqual(ours[0]["state"], "ENABLED")
        self.assertEqual(ours[0]["installWarnings"], [])
        self.assertEqual(ours[0]["manifestErrors"], [])
        commands = {c["name"]: c["keybinding"] for c in ours[0]["commands"]}
        self.assertEqual(commands["fill-form"], "Alt+Shift+Q")
        permissions = ours[0]["permissions"]
        self.assertEqual(permissions["runtimeHostPermissions"]["hosts"], [])

    def test_table_form(self):
        self.open_page("table")
        # Nothing happens on page load: no field is filled and the host is never asked.
        asked = self.fills_asked()
        self.assertEqual(self.value("[name=f1]"), "")
        self.command()
        wait_for(lambda: self.value("[name=f1]"), what="the fill")
        # The focus is where the user left it: nowhere.
        self.assertEqual(self.driver.execute_script("return document.activeElement.tagName"),
                         "BODY")
        self.assertIn("dashed", self.driver.execute_script(
            "return document.querySelector('[name=f7]').style.outline"))
        self.assertIn("solid", self.driver.execute_script(
            "return document.querySelector('[name=f1]').style.outline"))
        form = self.submit("table")
        self.assertEqual(form, POSTED["table"])
        self.assertGreater(len(PAD["Char_Desc_80"]), 80)
        self.assertEqual(self.fills_asked(), asked + 1)

        # The popup lists the control over its limit, with the shorter description that
        # fits, and the one left as it was.
        self.driver.back()
        self.popup("document.querySelector('#over li[data-key=f7]')")
        over = self.driver.find_element(By.CSS_SELECTOR, "#over li[data-key=f7]")
        self.assertIn("80 allowed", over.text)
        self.assertEqual(over.find_element(By.CSS_SELECTOR, "button").text, "Use Char_Desc_45")
        self.assertEqual(self.driver.find_element(
            By.CSS_SELECTOR, "#filled tr[data-key='os=win10'] td:last-child").text, "cleared")
        left = self.driver.find_elements(By.CSS_SELECTOR, "#left tr")
        self.assertEqual([row.get_attribute("data-key") for row in left], ["f13"])
        # Taking the offer puts the shorter text in, and the site remembers it.
        over.find_element(By.CSS_SELECTOR, "button").click()
        wait_for(lambda: not self.driver.find_elements(By.CSS_SELECTOR, "#over li[data-key=f7]"),
                 what="the popup to take the offer")
        self.close_popup()
        self.assertEqual(self.value("[name=f7]"), PAD["Char_Desc_45"])
        with open(os.path.join(self.state, "matches.json"), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["127.0.0.1"]["f7"], "Char_Desc_45")
        # The quiet mark stays until the user edits the control.
        keywords = self.driver.find_element(By.CSS_SELECTOR, "[name=f9]")
        outline = "return document.querySelector('[name=f9]').style.outline"
        self.assertIn("solid", self.driver.execute_script(outline))
        keywords.send_keys("x")
        self.assertEqual(self.driver.execute_script(outline), "")
        self.assertEqual(self.value("[name=f9]"), PAD["Keywords"] + "x")

    def test_german_form_and_a_learned_match(self):
        self.open_page("de")
        self.command()
        wait_for(lambda: self.value("#a"), what="the fill")
        self.assertEqual(self.value("#m"), "")
        self.assertEqual(self.value("#n"), "")
        # The user tells the popup that the "Produkt-Kürzel" gets the version.
        self.popup("document.querySelector('#left tr[data-key=kuerzel]')")
        Select(self.driver.find_element(By.CSS_SELECTOR, "#left tr[data-key=kuerzel] select")) \
            .select_by_value("Program_Version")
        wait_for(lambda: os.path.exists(os.path.join(self.state, "matches.json")),
                 what="the host to store the match")
        with open(os.path.join(self.state, "matches.json"), encoding="utf-8") as f:
            self.assertEqual(json.load(f), {"127.0.0.1": {"kuerzel": "Program_Version"}})
        self.close_popup()
        # After a reload the next fill uses it.
        self.driver.refresh()
        wait_for(lambda: self.driver.execute_script("return document.readyState") == "complete")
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
            self.assertEqual(self.driver.find_element(By.ID, "status").text, NO_FILE["error"])
            self.assertFalse(self.driver.find_element(By.ID, "result").is_displayed())
            self.close_popup()
        self.assertEqual(self.value("[name=title]"), "Quillet Old")

    def test_update_form_replaces_old_values(self):
        self.open_page("update")
        self.assertEqual(self.value("[name=title]"), "Quillet Old")
        self.command()
        wait_for(lambda: self.value("[name=title]") != "Quillet Old", what="the fill")
        # The user types into a filled control; the popup's Fill puts the PAD text back.
        self.driver.find_element(By.CSS_SELECTOR, "[name=version]").send_keys("-beta")
        self.popup("document.querySelector('#filled tr[data-key=title]')")
        asked = self.fills_asked()
        self.driver.find_element(By.ID, "fill").click()
        wait_for(lambda: self.fills_asked() > asked, what="the popup's fill")
        wait_for(lambda: "fields filled" in self.driver.find_element(By.ID, "status").text,
                 what="the popup's report")
        self.close_popup()
        self.assertEqual(self.value("[name=version]"), PAD["Program_Version"])
        form = self.submit("update")
        self.assertEqual(form, POSTED["update"])


class ChromiumOnWayland(ChromiumExtension):
    """The same tests with Chromium as a Wayland program under sway, which runs no XWayland:
    no X11 keystroke could reach the browser, and the command comes through the compositor's
    virtual keyboard."""

    @classmethod
    def start_desktop(cls):
        cls.desktop = WaylandSession(cls.tmp)
        cls.addClassCleanup(cls.desktop.stop)
        # Where the browser, run as the session's user, can read it.
        extension = shutil.copytree(EXTENSION, os.path.join(cls.tmp, "extension"))
        driver = os.path.join(cls.tmp, "chromedriver.sh")
        with open(driver, "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\nexec %s chromedriver \"$@\"\n" % " ".join(
                shlex.quote(word) for word in cls.desktop.as_user + ["env", "-i"] + [
                    f"{k}={v}" for k, v in cls.desktop.client_env.items()]))
        os.chmod(driver, 0o755)
        return driver, extension, ["--ozone-platform=wayland"]

    @classmethod
    def start_host(cls, manifests):
        super().start_host(manifests)
        cls.desktop.give(cls.tmp)

    def test_runs_as_a_wayland_program(self):
        views = wait_for(self.desktop.views, what="the browser's window")
        self.assertEqual([(app, shell) for app, shell, _ in views], [("chromium", "xdg_shell")])


class ChromiumWithQuillet(ChromiumBrowser):
    """The extension with Quillet's own host, which Chromium starts from the host manifest
    of the running Quillet's program folder, answering from the file loaded on its bar."""

    FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "data",
                           "browser", "Quillet Test.xml")

    @classmethod
    def start_host(cls, manifests):
        home, runtime = os.path.join(cls.tmp, "home"), os.path.join(cls.tmp, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        # The browser, and so the host it starts, shares Quillet's home and runtime folder.
        os.environ.update(HOME=home, XDG_RUNTIME_DIR=runtime)
        cls.quillet = Quillet(QUILLET, cls.tmp, cls.FIXTURE, cls.desktop.name, home, runtime)
        cls.addClassCleanup(cls.quillet.stop)
        write_manifest(manifests, ALLOWED, cls.quillet.binary)
        cls.pad = pad_values(cls.FIXTURE)

    def command(self):
        self.driver.switch_to.window(self.page_window)
        self.desktop.type_command(self.driver.title)

    def site_matches(self):
        path = os.path.join(self.quillet.program, "Site Matches.ini")
        try:
            with open(path, encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def test_fills_the_fields_of_the_file_on_the_bar(self):
        self.open_page("table")
        self.command()
        wait_for(lambda: self.value("[name=f12]"), what="the fill")
        self.assertEqual(self.submit("table"), posted(self.pad)["table"])
        # The description longer than its control's limit is listed, offered shorter.
        self.driver.back()
        self.popup("document.querySelector('#over li[data-key=f7]')")
        self.close_popup()

    def test_a_learned_match_is_kept_by_quillet(self):
        self.open_page("de")
        self.command()
        wait_for(lambda: self.value("#a"), what="the fill")
        self.popup("document.querySelector('#left tr[data-key=kuerzel]')")
        Select(self.driver.find_element(By.CSS_SELECTOR, "#left tr[data-key=kuerzel] select")) \
            .select_by_value("Program_Version")
        wait_for(lambda: "kuerzel" in self.site_matches(), what="Quillet to keep the match")
        self.close_popup()
        self.driver.refresh()
        wait_for(lambda: self.driver.execute_script("return document.readyState") == "complete")
        self.command()
        wait_for(lambda: self.value("#m"), what="the second fill")
        self.assertEqual(self.submit("de"), posted(self.pad)["de"])


if __name__ == "__main__":
    EXTENSION = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-") and os.path.isfile(sys.argv[1]):
        QUILLET = os.path.abspath(sys.argv.pop(1))
    else:
        # Without a binary to run, only the tests with the stand-in host.
        del ChromiumWithQuillet
    unittest.main()
