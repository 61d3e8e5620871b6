#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A stand-in for Quillet's native messaging host, for the extension's browser tests.

    fakehost.py FIELDS_JSON STATE_DIR [browser's arguments...]

Speaks the host's contract on stdin/stdout (32-bit native-order length, then UTF-8 JSON):
"fields" answers FIELDS_JSON's reply as it stands; "matches" and "setMatch" keep the
learned matches in STATE_DIR/matches.json ({site: {control: field}}). Every request is
appended to STATE_DIR/requests.jsonl, so a test can tell whether the extension asked at all.
"""
import json
import os
import struct
import sys

MAX_REQUEST = 64 * 1024


def read_message(stream):
    header = stream.read(4)
    if len(header) < 4:
        return None
    (length,) = struct.unpack("=I", header)
    if length > MAX_REQUEST:
        stream.read(length)
        return {"type": "<too long>"}
    body = stream.read(length)
    if len(body) < length:
        return None
    try:
        return json.loads(body.decode("utf-8"))
    except ValueError:
        return {"type": "<malformed>"}


def write_message(stream, reply):
    body = json.dumps(reply, ensure_ascii=False).encode("utf-8")
    stream.write(struct.pack("=I", len(body)) + body)
    stream.flush()


def main():
    fields_path, state_dir = sys.argv[1], sys.argv[2]
    matches_path = os.path.join(state_dir, "matches.json")
    stdin, stdout = sys.stdin.buffer, sys.stdout.buffer
    while True:
        request = read_message(stdin)
        if request is None:
            return
        with open(os.path.join(state_dir, "requests.jsonl"), "a", encoding="utf-8") as log:
            log.write(json.dumps(request) + "\n")
        try:
            with open(matches_path, encoding="utf-8") as f:
                matches = json.load(f)
        except FileNotFoundError:
            matches = {}
        kind = request.get("type") if isinstance(request, dict) else None
        if kind == "fields":
            with open(fields_path, encoding="utf-8") as f:
                reply = json.load(f)
        elif kind == "matches":
            reply = {"ok": True, "matches": matches.get(request.get("site", ""), {})}
        elif kind == "setMatch":
            matches.setdefault(request["site"], {})[request["control"]] = request["field"]
            with open(matches_path + ".tmp", "w", encoding="utf-8") as f:
                json.dump(matches, f)
            os.replace(matches_path + ".tmp", matches_path)
            reply = {"ok": True}
        else:
            reply = {"ok": False, "error": "Unknown request."}
        write_message(stdout, reply)


if __name__ == "__main__":
    main()
