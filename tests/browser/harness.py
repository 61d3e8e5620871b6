# SPDX-License-Identifier: MIT
"""What the extension's browser tests share: the virtual display, the stand-in native host,
the PAD fields it answers, waiting with a deadline, typing the extension's command."""
import json
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WAIT = 30
HOST_NAME = "org.example.quillet"

with open(os.path.join(HERE, "fields.json"), encoding="utf-8") as f:
    PAD = {field["id"]: field["value"] for field in json.load(f)["fields"]}


def crlf(text):
    """A textarea's text as the browser posts it: every line break a CR LF."""
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


# What each form of catalogforms.py posts after one fill, in either browser.
POSTED = {
    "table": {
        "f1": PAD["Program_Name"], "f2": PAD["Program_Version"], "f3": "2024-07-04",
        "f4": PAD["Company_Name"], "f5": PAD["Author_Email"],
        "f6": PAD["Company_WebSite_URL"],
        # Longer than its maxlength of 80: filled whole, not cut.
        "f7": PAD["Char_Desc_80"], "f8": crlf(PAD["Char_Desc_2000"]),
        "f9": PAD["Keywords"], "f10": "disk", "f11": PAD["Primary_Download_URL"],
        "f12": PAD["File_Size_Bytes"], "f13": "", "lic": "sw", "os": ["win11", "linux"],
    },
    # With the user's match of "kuerzel" to the version.
    "de": {
        "produkt_titel": PAD["Program_Name"], "b": PAD["Program_Version"],
        "c": PAD["Company_Name"], "d": PAD["Author_Email"], "e": PAD["Company_WebSite_URL"],
        "g": PAD["Char_Desc_250"], "h": crlf(PAD["Char_Desc_2000"]), "i": PAD["Keywords"],
        "j": "2", "k": "test", "l": PAD["Primary_Download_URL"],
        "kuerzel": PAD["Program_Version"], "n": "",
    },
    "app": {
        "name": PAD["Program_Name"], "version": PAD["Program_Version"],
        "developer": PAD["Company_Name"], "homepage": PAD["Company_WebSite_URL"],
        "tags": PAD["Keywords"], "description": PAD["Char_Desc_2000"],
    },
    "update": {
        "title": PAD["Program_Name"], "version": PAD["Program_Version"],
        "description": crlf(PAD["Char_Desc_2000"]), "rich": PAD["Char_Desc_80"],
    },
}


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


def remove_folder(folder):
    """Removes a test's folder, or keeps it (and says where) with E2E_KEEP=1."""
    if os.environ.get("E2E_KEEP"):
        print("kept", folder, file=sys.stderr)
    else:
        shutil.rmtree(folder, ignore_errors=True)


def write_host(folder, manifest_folder, allowed):
    """Registers fakehost.py as the native host in manifest_folder (the browser's folder of
    host manifests); allowed is the manifest's allowed_origins or allowed_extensions entry.
    The host keeps its state (requests.jsonl, matches.json) in folder/host, answered, and
    answers "fields" with folder/host/fields.json (a copy of this folder's)."""
    state = os.path.join(folder, "host")
    os.makedirs(state, exist_ok=True)
    os.makedirs(manifest_folder, exist_ok=True)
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
    manifest = {"name": HOST_NAME, "description": "test stand-in", "path": wrapper,
                "type": "stdio"}
    manifest.update(allowed)
    with open(os.path.join(manifest_folder, HOST_NAME + ".json"), "w", encoding="utf-8") as f:
        json.dump(manifest, f)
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
