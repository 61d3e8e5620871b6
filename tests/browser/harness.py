# SPDX-License-Identifier: MIT
"""What the extension's browser tests share: the virtual display, the stand-in native host,
the PAD fields it answers, waiting with a deadline, typing the extension's command."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WAIT = 30
HOST_NAME = "org.example.quillet"
# The extension's id in Chromium, fixed by its manifest's key.
CHROMIUM_EXTENSION_ID = "nilnchcinhiicelpopihlghdcphpcafh"

with open(os.path.join(HERE, "fields.json"), encoding="utf-8") as f:
    PAD = {field["id"]: field["value"] for field in json.load(f)["fields"]}


def crlf(text):
    """A textarea's text as the browser posts it: every line break a CR LF."""
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def posted(pad):
    """What each form of catalogforms.py posts after one fill from pad (the PAD fields by
    name), in either browser."""
    return {
        "table": {
            "f1": pad["Program_Name"], "f2": pad["Program_Version"], "f3": "2024-07-04",
            "f4": pad["Company_Name"], "f5": pad["Author_Email"],
            "f6": pad["Company_WebSite_URL"],
            # Longer than its maxlength of 80: filled whole, not cut.
            "f7": pad["Char_Desc_80"], "f8": crlf(pad["Char_Desc_2000"]),
            "f9": pad["Keywords"], "f10": "disk", "f11": pad["Primary_Download_URL"],
            "f12": pad["File_Size_Bytes"], "f13": "", "lic": "sw", "os": ["win11", "linux"],
        },
        # With the user's match of "kuerzel" to the version.
        "de": {
            "produkt_titel": pad["Program_Name"], "b": pad["Program_Version"],
            "c": pad["Company_Name"], "d": pad["Author_Email"], "e": pad["Company_WebSite_URL"],
            "g": pad["Char_Desc_250"], "h": crlf(pad["Char_Desc_2000"]), "i": pad["Keywords"],
            "j": "2", "k": "test", "l": pad["Primary_Download_URL"],
            "kuerzel": pad["Program_Version"], "n": "",
        },
        "app": {
            "name": pad["Program_Name"], "version": pad["Program_Version"],
            "developer": pad["Company_Name"], "homepage": pad["Company_WebSite_URL"],
            "tags": pad["Keywords"], "description": pad["Char_Desc_2000"],
        },
        "update": {
            "title": pad["Program_Name"], "version": pad["Program_Version"],
            "description": crlf(pad["Char_Desc_2000"]), "rich": pad["Char_Desc_80"],
        },
    }


POSTED = posted(PAD)


def wait_for(condition, timeout=WAIT, what="a condition"):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.1)


class Display:
    """Xvfb on a free display number, with openbox."""

    def __init__(self, folder):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    break
                number += chunk
        self.name = ":" + number.decode().strip()
        env = dict(os.environ, DISPLAY=self.name, HOME=folder)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: b"window id" in subprocess.run(
                ["xprop", "-display", self.name, "-root", "_NET_SUPPORTING_WM_CHECK"],
                capture_output=True).stdout, 60, "openbox")
        except AssertionError:
            alive = (f"Xvfb {'running' if self.xvfb.poll() is None else 'ended'}, "
                     f"openbox {'running' if self.wm.poll() is None else 'ended'}")
            self.stop()
            raise AssertionError(f"openbox did not announce itself on {self.name} ({alive})")

    def type_command(self, title):
        """Types the extension's command (Alt+Shift+Q) into the browser window whose title
        holds title, as the user would."""
        window = wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", title],
            capture_output=True, text=True).stdout.split(), what="the browser window")[0]
        subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+shift+q"], check=True)

    def stop(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


NOBODY = 65534


class WaylandSession:
    """sway on its headless backend, without XWayland, in folder (its home and runtime
    folder). sway refuses to run as root: run by root, the compositor and every program the
    test starts in it run as nobody, and folder is given to nobody.

    client_env is the environment of a Wayland program in the session, as_user the command
    prefix that runs it as the session's user."""

    def __init__(self, folder):
        self.as_user = (["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
                        if os.geteuid() == 0 else [])
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        config = os.path.join(folder, "sway.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write("xwayland disable\noutput HEADLESS-1 resolution 1280x1024\n")
        if self.as_user:
            self.give(folder)
        base = {"HOME": folder, "XDG_RUNTIME_DIR": runtime, "PATH": "/usr/bin:/bin",
                "LANG": "C.UTF-8"}
        compositor = dict(base, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                          WLR_RENDERER="pixman")
        self.log = open(os.path.join(folder, "sway.log"), "w", encoding="utf-8")
        self.sway = subprocess.Popen(
            self.as_user + ["env", "-i"] + [f"{k}={v}" for k, v in compositor.items()]
            + ["sway", "-c", config], stdout=self.log, stderr=subprocess.STDOUT)

        def sockets():
            names = os.listdir(runtime)
            wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            return (wayland[0], ipc[0]) if wayland and ipc else None
        try:
            display, ipc = wait_for(sockets, 60, "sway's sockets")
        except AssertionError:
            self.stop()
            raise
        self.client_env = dict(base, WAYLAND_DISPLAY=display,
                               SWAYSOCK=os.path.join(runtime, ipc))

    def give(self, path):
        """Hands path (a folder, with all it holds) to the session's user."""
        if self.as_user:
            subprocess.run(["chown", "-R", f"{NOBODY}:{NOBODY}", path], check=True)

    def run(self, command, **kwargs):
        return subprocess.run(self.as_user + ["env", "-i"] + [
            f"{k}={v}" for k, v in self.client_env.items()] + command, **kwargs)

    def views(self):
        """The compositor's windows: (app_id, shell, focused) of each."""
        tree = json.loads(self.run(["swaymsg", "-r", "-t", "get_tree"], capture_output=True,
                                   check=True).stdout)
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append((node.get("app_id"), node.get("shell"), node.get("focused")))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(tree)
        return found

    def type_command(self, title):
        """Types Alt+Shift+Q through a virtual keyboard (wtype) into the focused window, which
        the test made the browser's. The first key of a new virtual keyboard can be lost
        while the compositor hands the browser its keymap, so a lone Shift goes first."""
        del title
        self.run(["wtype", "-k", "Shift_L", "-M", "alt", "-M", "shift", "q", "-m", "shift",
                  "-m", "alt"], check=True)

    def stop(self):
        self.sway.terminate()
        try:
            self.sway.wait(5)
        except subprocess.TimeoutExpired:
            self.sway.kill()
            self.sway.wait()
        self.log.close()


class Quillet:
    """Quillet itself, on the X display named display, from a portable program folder in
    folder (the binary with "Local PADs" and Quillet.ini beside it), with the PAD file pad
    loaded and settings (more sections of Quillet.ini) in force; home and runtime are its HOME and XDG_RUNTIME_DIR, which the browser, and so the
    host it starts, must share. Ready once its socket for the host is there."""

    def __init__(self, binary, folder, pad, display, home, runtime, settings=""):
        program = os.path.join(folder, "program")
        pads = os.path.join(program, "Local PADs")
        os.makedirs(pads)
        self.binary = shutil.copy(binary, os.path.join(program, "quillet"))
        shutil.copy(pad, pads)
        with open(os.path.join(program, "Quillet.ini"), "w", encoding="utf-8") as f:
            f.write('[PAD File]\nLastLoaded="%s"\n%s' % (os.path.basename(pad), settings))
        self.program = program
        self.log = open(os.path.join(folder, "quillet.log"), "w", encoding="utf-8")
        self.process = subprocess.Popen(
            [self.binary], cwd=folder, stdout=self.log, stderr=subprocess.STDOUT,
            env=dict(os.environ, DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=runtime,
                     QT_QPA_PLATFORM="xcb"))
        sockets = os.path.join(runtime, "quillet")
        try:
            wait_for(lambda: self.process.poll() is None and os.path.isdir(sockets) and any(
                n.endswith(".sock") for n in os.listdir(sockets)), 60, "Quillet's socket")
        except AssertionError:
            self.stop()
            raise

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


def start_chromium(profile, extension, driver="/usr/bin/chromedriver", arguments=()):
    """Chromium through chromedriver (selenium), with the profile folder profile and the
    extension's folder loaded unpacked, as a user loads it."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in [f"--user-data-dir={profile}", f"--load-extension={extension}",
                "--disable-features=DisableLoadExtensionCommandLineSwitch",
                "--no-first-run", "--no-default-browser-check", "--window-size=1200,950",
                "--window-position=0,0", "--disable-gpu"] + list(arguments):
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    # chromedriver would otherwise turn extensions off.
    options.add_experimental_option("excludeSwitches", ["disable-extensions"])
    browser = webdriver.Chrome(service=Service(driver), options=options)
    browser.set_page_load_timeout(WAIT)
    return browser


class QuilletWithChromium:
    """A desktop of its own (Xvfb with openbox) in a fresh folder, the catalogue forms'
    server, Quillet running there with pad loaded (and settings, more of Quillet.ini), and
    Chromium with the extension whose host is Quillet's own binary: what the benchmark and
    the extension's pictures start. A context manager: leaving it stops all of it."""

    def __init__(self, binary, pad, extension, settings="", prefix="quillet-chromium-"):
        import catalogforms
        self.tmp = tempfile.mkdtemp(prefix=prefix)
        self.cleanups = [lambda: remove_folder(self.tmp)]
        try:
            self.display = Display(self.tmp)
            self.cleanups.append(self.display.stop)
            os.environ["DISPLAY"] = self.display.name
            self.server = catalogforms.Server()
            self.cleanups.append(self.server.stop)
            home, runtime = os.path.join(self.tmp, "home"), os.path.join(self.tmp, "runtime")
            os.makedirs(home)
            os.makedirs(runtime, mode=0o700)
            os.environ.update(HOME=home, XDG_RUNTIME_DIR=runtime)
            self.quillet = Quillet(binary, self.tmp, pad, self.display.name, home, runtime,
                                   settings)
            self.cleanups.append(self.quillet.stop)
            profile = os.path.join(self.tmp, "profile")
            write_manifest(os.path.join(profile, "NativeMessagingHosts"),
                           {"allowed_origins": [f"chrome-extension://{CHROMIUM_EXTENSION_ID}/"]},
                           self.quillet.binary)
            self.browser = start_chromium(profile, extension)
            self.cleanups.append(self.browser.quit)
        except BaseException:
            self.stop()
            raise

    def stop(self):
        for cleanup in reversed(self.cleanups):
            try:
                cleanup()
            except Exception as error:  # one failing must not keep the others from running
                print(f"cleanup: {error}", file=sys.stderr)
        self.cleanups = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def pad_values(path):
    """The text of each element of a PAD file, as an XML parser decodes it."""
    import xml.etree.ElementTree as ElementTree
    return {element.tag: element.text or "" for element in ElementTree.parse(path).iter()}


def remove_folder(folder):
    """Removes a test's folder, or keeps it (and says where) with E2E_KEEP=1."""
    if os.environ.get("E2E_KEEP"):
        print("kept", folder, file=sys.stderr)
    else:
        shutil.rmtree(folder, ignore_errors=True)


def write_manifest(manifest_folder, allowed, path):
    """Registers the program at path as the native host in manifest_folder (the browser's
    folder of host manifests); allowed is the manifest's allowed_origins or
    allowed_extensions entry."""
    os.makedirs(manifest_folder, exist_ok=True)
    manifest = {"name": HOST_NAME, "description": "Quillet", "path": path, "type": "stdio"}
    manifest.update(allowed)
    with open(os.path.join(manifest_folder, HOST_NAME + ".json"), "w", encoding="utf-8") as f:
        json.dump(manifest, f)


def write_host(folder, manifest_folder, allowed):
    """Registers fakehost.py as the native host in manifest_folder (the browser's folder of
    host manifests); allowed is the manifest's allowed_origins or allowed_extensions entry.
    The host keeps its state (requests.jsonl, matches.json) in folder/host, answered, and
    answers "fields" with folder/host/fields.json (a copy of this folder's)."""
    state = os.path.join(folder, "host")
    os.makedirs(state, exist_ok=True)
    # A copy, so that a test can make the host answer something else.
    fields = os.path.join(state, "fields.json")
    shutil.copy(os.path.join(HERE, "fields.json"), fields)
    # A copy, so that a browser run as another user can read it too.
    host = shutil.copy(os.path.join(HERE, "fakehost.py"), folder)
    wrapper = os.path.join(folder, "host.sh")
    with open(wrapper, "w", encoding="utf-8") as f:
        f.write("#!/bin/sh\nexec /usr/bin/python3 '%s' '%s' '%s' \"$@\"\n" % (
            host, fields, state))
    os.chmod(wrapper, 0o755)
    write_manifest(manifest_folder, allowed, wrapper)
    return state


def host_requests(state):
    try:
        with open(os.path.join(state, "requests.jsonl"), encoding="utf-8") as f:
            return [json.loads(line) for line in f]
    except FileNotFoundError:
        return []


NO_FILE = {"ok": False, "error": "No PAD file is loaded in Quillet."}


class HostAnswers:
    """Within the block, the host answers "fields" with reply instead."""

    def __init__(self, state, reply):
        self.path = os.path.join(state, "fields.json")
        self.reply = reply

    def __enter__(self):
        with open(self.path, encoding="utf-8") as f:
            self.saved = f.read()
        with open(self.path, "w", encoding="utf-8") as f:
            json.dump(self.reply, f)

    def __exit__(self, *exc):
        with open(self.path, "w", encoding="utf-8") as f:
            f.write(self.saved)
