#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A web catalogue form for the browser fill tests, served from 127.0.0.1.

    browserform.py serve DIR
        Serves on a free port, written to DIR/port once it listens. Pages:
        /fill      a catalogue form: text inputs and a textarea, the first one focused;
        /replace   a textarea and a contenteditable field that hold old text.
        Whenever the focus or a field changes, the page posts its state, and DIR/state.json
        is replaced by it: {"load" (the page's number: pages count 1, 2 ... as they are
        served), "report" (its number on that page), "page", "focus" (the focused field's name, "submit" for the submit button,
        "" for none), "fields" {name: text}}. Each submitted form is appended to
        DIR/submitted.jsonl as one JSON object of its fields, as the browser posted them;
        a form's field "next" names the page the browser is sent to then.
    browserform.py state DIR
        Prints the last state, one line each: "load=N", "page=PATH", "focus=NAME", then
        "field.NAME=TEXT" per field, with backslashes and line breaks written as \\\\ and \\n.
    browserform.py expected FIXTURE
        Prints, as JSON, what each field of /fill must receive from a fill order over the
        PAD file FIXTURE: every PAD field decoded as an XML parser decodes it.
    browserform.py check DIR FIXTURE
        Compares the last submitted /fill form with that; prints each difference and fails
        when there is one.
"""
import html
import json
import os
import sys
import threading
import urllib.parse
import xml.etree.ElementTree as ET
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# The /fill form's fields, top to bottom: name, the PAD element (None for the field that a
# skip step passes over) and whether it is a textarea.
FILL_FIELDS = [
    ("title", "Program_Name", False),
    ("version", "Program_Version", False),
    ("company", "Company_Name", False),
    ("notes", None, False),
    ("email", "Author_Email", False),
    ("site", "Company_WebSite_URL", False),
    ("desc45", "Char_Desc_45", False),
    ("date", "Date", False),
    ("keywords", "Keywords", False),
    ("desc2000", "Char_Desc_2000", True),
]

# The page reports its state on every change of the focus or of a field's text.
REPORT_SCRIPT = """
<script>
function fieldText(el) {
  return el.isContentEditable ? el.innerText : el.value;
}
let reports = 0;
// How often each field got the focus: a global key that moves the focus away and back (the
// blur a page checks a field on) shows as a second focus.
const focuses = {};
document.addEventListener('focus', (e) => {
  const name = e.target && e.target.dataset ? e.target.dataset.field : undefined;
  if (name)
    focuses[name] = (focuses[name] || 0) + 1;
}, true);
function report() {
  const fields = {};
  for (const el of document.querySelectorAll('[data-field]'))
    fields[el.dataset.field] = fieldText(el);
  const a = document.activeElement;
  const focus = a && a.dataset && a.dataset.field ? a.dataset.field
      : (a && a.type === 'submit' ? 'submit' : '');
  fetch('/state', {method: 'POST', body: JSON.stringify(
      {load: LOAD, report: ++reports, page: location.pathname, focus: focus, fields: fields,
       focuses: focuses})});
}
document.addEventListener('focusin', report);
const LOAD = %LOAD%;
document.addEventListener('focusout', () => setTimeout(report, 0));
document.addEventListener('input', report);
window.addEventListener('load', report);
// A contenteditable field is no form control: its text goes as a hidden one.
document.addEventListener('submit', () => {
  for (const el of document.querySelectorAll('[contenteditable][data-field]'))
    document.getElementById(el.dataset.field + '-value').value = el.innerText;
});
</script>
"""


def fill_page(next_page):
    rows = []
    for i, (name, _, textarea) in enumerate(FILL_FIELDS):
        autofocus = " autofocus" if i == 0 else ""
        if textarea:
            control = f'<textarea name="{name}" data-field="{name}" rows="4" cols="60"{autofocus}></textarea>'
        else:
            control = f'<input type="text" name="{name}" data-field="{name}" size="60"{autofocus}>'
        rows.append(f"<p><label>{name} {control}</label></p>")
    return (
        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Catalogue form</title></head>"
        "<body><form method='post' action='/submit' accept-charset='utf-8'>"
        "<input type='hidden' name='form' value='fill'>"
        f"<input type='hidden' name='next' value='{html.escape(next_page)}'>" + "".join(rows) +
        "<button type='submit'>Submit</button></form>" + REPORT_SCRIPT + "</body></html>")


def replace_page(next_page):
    return (
        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Replace form</title></head>"
        "<body><form method='post' action='/submit' accept-charset='utf-8'>"
        "<input type='hidden' name='form' value='replace'>"
        f"<input type='hidden' name='next' value='{html.escape(next_page)}'>"
        "<p><textarea name='area' data-field='area' rows='3' cols='60' autofocus>old text</textarea></p>"
        "<div contenteditable='true' data-field='editable' "
        "style='border: 1px solid; width: 30em; min-height: 2em'>old words</div>"
        "<input type='hidden' name='editable' id='editable-value'>"
        "<p><button type='submit'>Submit</button></p></form>" + REPORT_SCRIPT +
        "</body></html>")


def replace_file(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


class Handler(BaseHTTPRequestHandler):
    folder = "."
    loads = 0
    latest = (0, 0)  # the (load, report) of the state in state.json
    lock = threading.Lock()

    def send_text(self, status, text, kind="text/html; charset=utf-8"):
        body = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        next_page = urllib.parse.parse_qs(url.query).get("next", [""])[0]
        pages = {"/fill": fill_page, "/replace": replace_page}
        if url.path not in pages:
            self.send_text(404, "not here", "text/plain; charset=utf-8")
            return
        with Handler.lock:
            Handler.loads += 1
            load = Handler.loads
        self.send_text(200, pages[url.path](next_page).replace("%LOAD%", str(load)))

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode("utf-8")
        path = urllib.parse.urlsplit(self.path).path
        if path == "/state":
            # Reports may arrive on connections of their own, out of order: an older one
            # never replaces a newer one.
            state = json.loads(body)
            order = (state.get("load", 0), state.get("report", 0))
            with Handler.lock:
                if order > Handler.latest:
                    Handler.latest = order
                    replace_file(os.path.join(self.folder, "state.json"), body)
            self.send_text(204, "", "text/plain")
        elif path == "/submit":
            fields = dict(urllib.parse.parse_qsl(body, keep_blank_values=True))
            with open(os.path.join(self.folder, "submitted.jsonl"), "a", encoding="utf-8") as f:
                f.write(json.dumps(fields, ensure_ascii=False) + "\n")
            if fields.get("next"):
                self.send_response(303)
                self.send_header("Location", fields["next"])
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_text(200, "<!DOCTYPE html><html><head><meta charset='utf-8'>"
                           "<title>Thank you</title></head><body>"
                           f"<p>Received {html.escape(fields.get('form', ''))}.</p></body></html>")
        else:
            self.send_text(404, "not here", "text/plain; charset=utf-8")

    def log_message(self, format, *args):
        sys.stderr.write("%s\n" % (format % args))


def serve(folder):
    Handler.folder = folder
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    replace_file(os.path.join(folder, "port"), str(server.server_address[1]))
    server.serve_forever()


def expected(fixture):
    root = ET.parse(fixture).getroot()

    def text(tag):
        element = root.find(".//" + tag)
        return "" if element is None or element.text is None else element.text

    values = {}
    for name, tag, _ in FILL_FIELDS:
        if tag is None:
            values[name] = ""
        elif tag == "Date":
            # The Date button joins the three parts of the release date.
            values[name] = "/".join(text(t) for t in (
                "Program_Release_Month", "Program_Release_Day", "Program_Release_Year"))
        else:
            values[name] = text(tag)
    return values


def check(folder, fixture):
    want = expected(fixture)
    try:
        with open(os.path.join(folder, "submitted.jsonl"), encoding="utf-8") as f:
            forms = [json.loads(line) for line in f]
    except FileNotFoundError:
        forms = []
    forms = [form for form in forms if form.get("form") == "fill"]
    if not forms:
        print("no /fill form was submitted")
        return 1
    got = forms[-1]
    bad = 0
    for name, _, textarea in FILL_FIELDS:
        value = got.get(name)
        # A form's submission sends a textarea's line breaks as CRLF, whatever it holds.
        if textarea and value is not None:
            value = value.replace("\r\n", "\n")
        if value != want[name]:
            print(f"{name}: expected {want[name]!r}, got {value!r}")
            bad += 1
    return 1 if bad else 0


def print_state(folder):
    try:
        with open(os.path.join(folder, "state.json"), encoding="utf-8") as f:
            state = json.load(f)
    except (FileNotFoundError, ValueError):
        return 1
    print(f"load={state.get('load', 0)}")
    print(f"page={state.get('page', '')}")
    print(f"focus={state.get('focus', '')}")
    for name, text in state.get("fields", {}).items():
        print(f"field.{name}=" + text.replace("\\", "\\\\").replace("\n", "\\n"))
    for name, count in state.get("focuses", {}).items():
        print(f"focuses.{name}={count}")
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "serve":
        serve(argv[2])
    elif len(argv) == 3 and argv[1] == "expected":
        print(json.dumps(expected(argv[2]), ensure_ascii=False))
    elif len(argv) == 3 and argv[1] == "state":
        return print_state(argv[2])
    elif len(argv) == 4 and argv[1] == "check":
        return check(argv[2], argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
