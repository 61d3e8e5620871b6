#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Talks to quillet as a browser talks to its native messaging host.

Usage: hostclient.py REQUESTS_JSON PROGRAM [ARGUMENT...]

Starts PROGRAM with the arguments a browser passes, writes each request of REQUESTS_JSON
(a JSON list) length-prefixed on its standard input, reads as many replies, closes the
pipe and waits for the host to end. Prints the replies as one JSON list. Exits 1 when a
reply is malformed, or the host does not answer or end within its deadline.
"""
import json
import struct
import subprocess
import sys
import threading

DEADLINE = 30


def read_exactly(stream, size):
    data = b""
    while len(data) < size:
        chunk = stream.read(size - len(data))
        if not chunk:
            raise EOFError(f"the host closed its output after {len(data)} of {size} bytes")
        data += chunk
    return data


def main():
    requests = json.loads(sys.argv[1])
    host = subprocess.Popen(sys.argv[2:], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    # A host that hangs is killed at the deadline, and the read below then fails.
    timer = threading.Timer(DEADLINE, host.kill)
    timer.start()
    replies = []
    try:
        for request in requests:
            body = json.dumps(request).encode()
            host.stdin.write(struct.pack("=I", len(body)) + body)
            host.stdin.flush()
            (length,) = struct.unpack("=I", read_exactly(host.stdout, 4))
            if length > 1024 * 1024:
                raise ValueError(f"a reply of {length} bytes")
            replies.append(json.loads(read_exactly(host.stdout, length)))
        host.stdin.close()
        rest = host.stdout.read()
        status = host.wait(DEADLINE)
    except (EOFError, ValueError, subprocess.TimeoutExpired) as error:
        host.kill()
        print(f"hostclient: {error}", file=sys.stderr)
        return 1
    finally:
        timer.cancel()
    if rest:
        print(f"hostclient: {len(rest)} bytes after the last reply", file=sys.stderr)
        return 1
    if status != 0:
        print(f"hostclient: the host ended with status {status}", file=sys.stderr)
        return 1
    json.dump(replies, sys.stdout, ensure_ascii=False)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
