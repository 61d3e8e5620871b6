# SPDX-License-Identifier: MIT
"""Catalogue submission forms for the extension's browser tests, served from 127.0.0.1.

Pages (each posts what it holds to /submit/<page>, recorded in order by the server):
  /table   English labels in table cells beside their controls, a select, a radio group,
           checkboxes, a date input and maxlength fields (one of them too short for its text)
  /de      German labels (<label for>), placeholders, selects in German, a control whose
           label names no PAD field
  /app     controls without names, labelled by aria-label; the page keeps its own state from
           input events and posts that state, not the controls (as framework pages do); a
           contenteditable rich-text description
  /update  an update form whose controls hold old values, a contenteditable among them
  /bench   twenty labelled text inputs, the first one focused, that note on the page's own
           clock (ms since the epoch) when all hold text (window.filledAt), when each got its
           first input (window.inputAt) and its last focus (window.focusAt), for the benchmark
"""
import json
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl

PAGES = {}

PAGES["table"] = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Submit software</title></head>
<body><h1>Submit your software</h1>
<form method="post" action="/submit/table">
<table>
<tr><td>Program name</td><td><input name="f1"></td></tr>
<tr><td>Version</td><td><input name="f2" maxlength="20"></td></tr>
<tr><td>Release date</td><td><input type="date" name="f3"></td></tr>
<tr><td>Publisher</td><td><input name="f4"></td></tr>
<tr><td>Contact e-mail</td><td><input type="email" name="f5"></td></tr>
<tr><td>Company website</td><td><input type="url" name="f6"></td></tr>
<tr><td>Short description (max. 80 characters)</td><td><input name="f7" maxlength="80"></td></tr>
<tr><td>Long description</td><td><textarea name="f8" maxlength="2000" rows="5"></textarea></td></tr>
<tr><td>Keywords</td><td><input name="f9"></td></tr>
<tr><td>Category</td><td><select name="f10"><option value="">-- choose --</option>
  <option value="games">Games</option><option value="backup">Utilities :: Backup</option>
  <option value="disk">Utilities :: File &amp; Disk Management</option>
  <option value="biz">Business</option></select></td></tr>
<tr><td>Download URL</td><td><input name="f11"></td></tr>
<tr><td>File size (bytes)</td><td><input name="f12"></td></tr>
<tr><td>Referral code</td><td><input name="f13"></td></tr>
</table>
<fieldset><legend>License</legend>
  <label><input type="radio" name="lic" value="fw"> Freeware</label>
  <label><input type="radio" name="lic" value="sw"> Shareware</label>
  <label><input type="radio" name="lic" value="com"> Commercial</label>
</fieldset>
<fieldset><legend>Operating systems</legend>
  <label><input type="checkbox" name="os" value="win11"> Windows 11</label>
  <label><input type="checkbox" name="os" value="win10" checked> Windows 10</label>
  <label><input type="checkbox" name="os" value="mac"> Mac OS X</label>
  <label><input type="checkbox" name="os" value="linux"> Linux</label>
</fieldset>
<button type="submit" id="send">Submit</button>
</form></body></html>"""

PAGES["de"] = """<!DOCTYPE html><html lang="de"><head><meta charset="utf-8"><title>Programm eintragen</title></head>
<body><h1>Programm eintragen</h1>
<form method="post" action="/submit/de">
<p><label for="a">Programmname</label> <input id="a" name="produkt_titel"></p>
<p><label for="b">Versionsnummer</label> <input id="b" name="b"></p>
<p><label for="c">Firma</label> <input id="c" name="c"></p>
<p><label for="d">E-Mail-Adresse</label> <input id="d" name="d"></p>
<p><label for="e">Webseite</label> <input id="e" name="e"></p>
<p><label for="g">Kurzbeschreibung</label> <input id="g" name="g" maxlength="250"></p>
<p><label for="h">Ausführliche Beschreibung</label> <textarea id="h" name="h"></textarea></p>
<p><label for="i">Schlüsselwörter</label> <input id="i" name="i"></p>
<p><label for="j">Kategorie</label> <select id="j" name="j"><option value="">Bitte wählen</option>
  <option value="1">Spiele</option><option value="2">Datei-Management</option>
  <option value="3">Büro</option></select></p>
<p><label for="k">Lizenz</label> <select id="k" name="k"><option value="">Bitte wählen</option>
  <option value="frei">Kostenlos</option><option value="test">Testversion</option>
  <option value="kauf">Kaufversion</option></select></p>
<p><label for="l">Download-Link</label> <input id="l" name="l"></p>
<p><label for="m">Produkt-Kürzel</label> <input id="m" name="kuerzel"></p>
<p><label for="n">Sicherheitsfrage: 3 + 4?</label> <input id="n" name="n"></p>
<button type="submit" id="send">Absenden</button>
</form></body></html>"""

PAGES["app"] = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>App</title></head>
<body><h1>New listing</h1><div id="root">
<div><input aria-label="Software name" data-k="name"></div>
<div><input aria-label="Version" data-k="version"></div>
<div><input placeholder="Developer" data-k="developer"></div>
<div><input aria-label="Homepage" data-k="homepage"></div>
<div><input aria-label="Tags" data-k="tags"></div>
<div><div contenteditable="true" aria-label="Description" data-k="description"
  style="min-height:3em;border:1px solid #999"></div></div>
<button type="button" id="send">Publish</button></div>
<script>
// The page's own state, fed by input events only, as a framework keeps it; each input is
// rendered again from the state, so a value set without an event is undone.
const state = {};
for (const el of document.querySelectorAll('[data-k]')) {
  state[el.dataset.k] = '';
  // A framework's value tracker: a value set through the instance's property is taken as
  // the framework's own, and an input event that brings nothing newer is dropped.
  let tracked = '';
  if (!el.isContentEditable) {
    const proto = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
    Object.defineProperty(el, 'value', {
      get() { return proto.get.call(this); },
      set(v) { tracked = String(v); proto.set.call(this, v); },
      configurable: true,
    });
  }
  el.addEventListener('input', () => {
    if (el.isContentEditable) {
      state[el.dataset.k] = el.innerText;
      return;
    }
    if (el.value === tracked) return;
    state[el.dataset.k] = el.value;
    el.value = state[el.dataset.k];
  });
}
document.getElementById('send').addEventListener('click', () => {
  fetch('/submit/app', {method: 'POST', headers: {'Content-Type': 'application/json'},
                        body: JSON.stringify(state)});
});
</script></body></html>"""

PAGES["update"] = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Update</title></head>
<body><h1>Update your listing</h1>
<form method="post" action="/submit/update">
<p><label>Program name <input name="title" value="Quillet Old"></label></p>
<p><label>Version <input name="version" value="1.0"></label></p>
<p><label>Description <textarea name="description">The old text
over two lines.</textarea></label></p>
<p>Notes for the editors</p>
<div contenteditable="true" aria-label="Short description" id="rich"
  style="min-height:2em;border:1px solid #999"><b>Old</b> rich text</div>
<input type="hidden" name="rich" id="rich-value">
<button type="submit" id="send">Save</button>
</form>
<script>
document.querySelector('form').addEventListener('submit', () => {
  document.getElementById('rich-value').value = document.getElementById('rich').innerText;
});
</script></body></html>"""

# The bench form's labels, in the order of Quillet's buttons that fill them.
BENCH_FIELDS = [
    ("Program name", "Title"), ("Version", "Ver"), ("Publisher", "Auth"),
    ("Contact e-mail", "@"), ("Company website", "Site"), ("Description 45", "45"),
    ("Description 80", "80"), ("Description 250", "250"), ("Description 450", "450"),
    ("Description 2000", "2000"), ("Keywords", "Key"), ("Info URL", "Hme"),
    ("PAD file URL", "PAD"), ("Screenshot URL", "Scr"), ("Icon URL", "Ico"),
    ("Download URL", "Pri"), ("Mirror URL", "Sec"), ("File size (bytes)", "B"),
    ("File size (KB)", "KB"), ("File size (MB)", "MB"),
]
PAGES["bench"] = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Bench form</title></head>
<body><form method="post" action="/submit/bench">%s</form>
<script>
const inputs = [...document.querySelectorAll('input')];
window.filledAt = null;
window.inputAt = {};
window.focusAt = {};
for (const el of inputs) {
  el.addEventListener('input', () => {
    window.inputAt[el.id] ??= performance.timeOrigin + performance.now();
    if (window.filledAt === null && inputs.every(i => i.value !== ''))
      window.filledAt = performance.timeOrigin + performance.now();
  });
  el.addEventListener('focus', () => {
    window.focusAt[el.id] = performance.timeOrigin + performance.now();
  });
}
</script></body></html>""" % "".join(
    '<p><label for="b%d">%s</label> <input id="b%d" name="b%d"%s></p>' % (
        i, label, i, i, " autofocus" if i == 0 else "")
    for i, (label, _) in enumerate(BENCH_FIELDS))


class Server:
    """Serves PAGES on 127.0.0.1 (a free port) and records what each page posts."""

    def __init__(self):
        self.submitted = []
        self.lock = threading.Condition()
        outer = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                page = PAGES.get(self.path.split("?")[0].strip("/"))
                if page is None:
                    self.send_error(404)
                    return
                body = page.encode("utf-8")
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", 0))
                raw = self.rfile.read(length).decode("utf-8")
                if self.headers.get("Content-Type", "").startswith("application/json"):
                    fields = json.loads(raw)
                else:
                    fields = {}
                    for key, value in parse_qsl(raw, keep_blank_values=True):
                        fields.setdefault(key, []).append(value)
                    fields = {k: v[0] if len(v) == 1 else v for k, v in fields.items()}
                with outer.lock:
                    outer.submitted.append((self.path.rsplit("/", 1)[-1], fields))
                    outer.lock.notify_all()
                body = b"<!DOCTYPE html><p>Thank you</p>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.httpd = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, page):
        return f"http://127.0.0.1:{self.port}/{page}"

    def wait_submitted(self, page, count, timeout):
        """The fields of the count-th form that page posted (1 is the first), or None."""
        with self.lock:
            self.lock.wait_for(
                lambda: len([s for s in self.submitted if s[0] == page]) >= count, timeout)
            forms = [f for p, f in self.submitted if p == page]
            return forms[count - 1] if len(forms) >= count else None

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
