# SPDX-License-Identifier: MIT
"""A small client of Firefox's Marionette protocol (Debian has no geckodriver).

The protocol: the server greets with one packet, then each command is a packet
[0, id, name, parameters] answered by [1, id, error, result]; a packet is the decimal length
of its JSON, a colon, and the JSON.
"""
import json
import socket


class MarionetteError(Exception):
    pass


class Marionette:
    def __init__(self, port, timeout=60):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.buffer = b""
        self.next_id = 0
        self.hello = self._read()

    def _read(self):
        while b":" not in self.buffer:
            self._fill()
        prefix, _ = self.buffer.split(b":", 1)
        start = len(prefix) + 1
        end = start + int(prefix)
        while len(self.buffer) < end:
            self._fill()
        packet, self.buffer = self.buffer[start:end], self.buffer[end:]
        return json.loads(packet.decode("utf-8"))

    def _fill(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise MarionetteError("Marionette closed the connection")
        self.buffer += chunk

    def call(self, name, parameters=None):
        self.next_id += 1
        body = json.dumps([0, self.next_id, name, parameters or {}]).encode("utf-8")
        self.sock.sendall(length_prefix(len(body)) + body)
        while True:
            kind, message_id, error, result = self._read()
            if kind == 1 and message_id == self.next_id:
                break
        if error:
            raise MarionetteError(f"{name}: {error.get('error')}: {error.get('message')}")
        if isinstance(result, dict) and set(result) == {"value"}:
            return result["value"]
        return result

    # --- the few WebDriver commands the tests use ------------------------------------------

    def new_session(self):
        return self.call("WebDriver:NewSession", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": True}}})

    def install_addon(self, path):
        return self.call("Addon:Install", {"path": path, "temporary": True})

    def navigate(self, url):
        self.call("WebDriver:Navigate", {"url": url})

    def script(self, source, *args):
        return self.call("WebDriver:ExecuteScript", {"script": source, "args": list(args)})

    def find(self, css):
        return self.call("WebDriver:FindElement", {"using": "css selector", "value": css})

    def click(self, element):
        self.call("WebDriver:ElementClick", {"id": element_id(element)})

    def send_keys(self, element, text):
        self.call("WebDriver:ElementSendKeys", {"id": element_id(element), "text": text})

    def window(self):
        return self.call("WebDriver:GetWindowHandle")

    def switch_to(self, handle):
        self.call("WebDriver:SwitchToWindow", {"handle": handle, "focus": True})

    def new_tab(self):
        handle = self.call("WebDriver:NewWindow", {"type": "tab", "focus": True})["handle"]
        self.switch_to(handle)
        return handle

    def close_tab(self):
        self.call("WebDriver:CloseWindow")

    def title(self):
        return self.call("WebDriver:GetTitle")

    def refresh(self):
        self.call("WebDriver:Refresh")

    def back(self):
        self.call("WebDriver:Back")

    def quit(self):
        try:
            self.call("Marionette:Quit", {"flags": ["eForceQuit"]})
        except (MarionetteError, OSError):
            pass
        self.sock.close()


def length_prefix(length):
    return str(length).encode("ascii") + b":"


def element_id(element):
    if isinstance(element, dict):
        return next(iter(element.values()))
    return element
